// Where outputs go on Windows: names made full with GetFullPathNameW, files known by
// volume serial number and file index, links followed to the file they lead to, and
// devices (NUL, CON, COM1) and named pipes written to as they are.
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "tools/zemk-replay/output_target.h"
#include "tools/zemk-replay/win32_paths.h"

namespace replay {

using namespace win32;

namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Closes its handle with it.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (ok()) CloseHandle(h_);
  }
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  HANDLE Release() { return std::exchange(h_, INVALID_HANDLE_VALUE); }

 private:
  HANDLE h_;
};

// A named pipe's name: opening it to look at it would take one of its instances.
bool IsPipe(const std::wstring& full) {
  std::wstring start = full.substr(0, 9);
  CharLowerBuffW(start.data(), static_cast<DWORD>(start.size()));
  return start == L"\\\\.\\pipe\\" || start == L"\\\\?\\pipe\\";
}

// The path of an open file with every link resolved, in its canonical spelling.
std::wstring FinalPath(HANDLE h) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length);
  }
}

FileId IdFrom(const BY_HANDLE_FILE_INFORMATION& info) {
  return FileId{info.dwVolumeSerialNumber, static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}

// A descriptor of the C library for h, which it then owns; -1 with errno set.
int Descriptor(Handle& h, int flags) {
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h.get()), flags | _O_BINARY);
  if (fd >= 0) h.Release();
  return fd;
}

}  // namespace

std::optional<FileId> IdOf(const std::string& path) {
  Handle h(CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!h.ok() || GetFileType(h.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(h.get(), &info))
    return std::nullopt;
  return IdFrom(info);
}

bool ResolveOutput(const std::string& option, const std::string& name, OutputTarget& target, std::string& error) {
  target.option = option;
  target.name = name;
  auto fail = [&](const std::string& why) {
    error = CannotWrite(name, why);
    return false;
  };
  const std::wstring full = FullPath(Wide(name));
  if (full.empty()) return fail(ErrorText(GetLastError()));
  if (IsPipe(full)) {
    target.kind = OutputTarget::Direct;
    target.path = Utf8(full);
    return true;
  }
  const DWORD attributes = GetFileAttributesW(full.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return fail("it is a directory");
  // Opened for writing, as the output will be: a read-only file, one we may not
  // write or one another program holds is refused here, before the run.
  Handle h(CreateFileW(full.c_str(), GENERIC_WRITE, ShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.ok()) {
    const DWORD why = GetLastError();
    if (why != ERROR_FILE_NOT_FOUND) return fail(ErrorText(why));
    const size_t separator = full.find_last_of(L"\\/");
    const std::wstring leaf = separator == std::wstring::npos ? full : full.substr(separator + 1);
    if (leaf.empty()) return fail("not a file name");
    // The folder as the file system spells it, links resolved: one key for every
    // name of the same new file, in any letter case.
    Handle folder(CreateFileW(full.substr(0, separator).c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder.ok()) return fail(ErrorText(GetLastError()));
    std::wstring key = FinalPath(folder.get());
    if (key.empty()) key = full.substr(0, separator);
    key += L"\\" + leaf;
    CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
    target.kind = OutputTarget::NewFile;
    target.path = Utf8(full);
    target.clash_key = Utf8(key);
    return true;
  }
  if (GetFileType(h.get()) != FILE_TYPE_DISK) {
    target.kind = OutputTarget::Direct;
    target.path = Utf8(full);
    return true;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h.get(), &info)) return fail(ErrorText(GetLastError()));
  target.kind = OutputTarget::ExistingFile;
  target.id = IdFrom(info);
  target.is_regular = true;
  // A symbolic link is replaced by its target's new contents, not by a file.
  const std::wstring final_path = FinalPath(h.get());
  target.path = Utf8(final_path.empty() ? full : final_path);
  // Replacing the file would split it from its other names.
  target.in_place = info.nNumberOfLinks > 1;
  return true;
}

bool OpenDirect(OutputTarget& target, std::string& why) {
  const std::wstring path = Wide(target.path);
  for (;;) {
    // OPEN_EXISTING: a device or pipe is written to, never made anew.
    Handle h(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.ok()) {
      const DWORD error = GetLastError();
      // Every instance of the pipe is taken: wait for one, as a FIFO waits for its reader.
      if (error == ERROR_PIPE_BUSY && WaitNamedPipeW(path.c_str(), NMPWAIT_WAIT_FOREVER)) continue;
      why = ErrorText(error);
      return false;
    }
    const int fd = Descriptor(h, _O_WRONLY);
    if (fd < 0) {
      why = std::strerror(errno);
      return false;
    }
    target.fd = UniqueFd(fd);
    return true;
  }
}

int OpenToRewrite(const std::string& path) {
  Handle h(CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.ok()) {
    errno = ErrnoOf(GetLastError());
    return -1;
  }
  return Descriptor(h, _O_WRONLY);
}

// TempFile::RenameTo replaces an existing file with ReplaceFileW, which gives the new
// file the old one's attributes, access rights and creation time.
bool KeepModeAndOwner(int, const OutputTarget&) { return true; }

std::string TempFolderFor(const OutputTarget& target) { return FolderOf(target.path); }

}  // namespace replay
