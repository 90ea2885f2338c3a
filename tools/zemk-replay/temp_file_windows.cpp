#include <fcntl.h>
#include <io.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/zemk-replay/temp_file.h"
#include "tools/zemk-replay/win32_paths.h"

namespace replay {

using namespace win32;

namespace {

// The names of the temporary files that exist, for the console's control handler,
// which Windows runs on a thread of its own while the program goes on. The lock
// keeps the handler and the changes of the list apart.
constexpr int Slots = 4;
std::wstring g_names[Slots];
bool g_in_use[Slots];
SRWLOCK g_lock = SRWLOCK_INIT;
int g_files = 0;  // temporary files that exist; the handler is installed while there are any
unsigned g_counter = 0;

class Locked {
 public:
  Locked() { AcquireSRWLockExclusive(&g_lock); }
  ~Locked() { ReleaseSRWLockExclusive(&g_lock); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

// Ctrl+C, Ctrl+Break, the console window closing or the session ending: the files
// go, then the program ends as Windows ends it for Ctrl+C.
BOOL WINAPI RemoveAndEnd(DWORD) {
  AcquireSRWLockExclusive(&g_lock);  // kept: the program ends here
  // Each file was opened to be shared for deleting, so it goes even while open.
  for (int i = 0; i < Slots; ++i)
    if (g_in_use[i]) DeleteFileW(g_names[i].c_str());
  TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  return TRUE;
}

void Forget(int slot) {
  g_in_use[slot] = false;
  g_names[slot].clear();
  if (--g_files == 0) SetConsoleCtrlHandler(RemoveAndEnd, FALSE);
}

}  // namespace

bool TempFile::Create(const std::string& dir, std::string& error) {
  Remove();
  Locked held;
  int slot = 0;
  while (slot < Slots && g_in_use[slot]) ++slot;
  if (slot == Slots) {
    error = "too many temporary files";
    return false;
  }
  for (;;) {
    std::string name = (dir.empty() ? std::string(".") : dir) + "\\zemk-replay-" +
                       std::to_string(GetCurrentProcessId()) + "-" + std::to_string(g_counter++) + ".tmp";
    std::wstring wide = Wide(name);
    // CREATE_NEW: never opens a file of someone else's, nor one a link leads to.
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) continue;
    if (h == INVALID_HANDLE_VALUE) {
      error = ErrorText(GetLastError());
      return false;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
    if (fd < 0) {
      error = std::strerror(errno);
      CloseHandle(h);
      DeleteFileW(wide.c_str());
      return false;
    }
    g_names[slot] = std::move(wide);
    g_in_use[slot] = true;
    if (g_files++ == 0) SetConsoleCtrlHandler(RemoveAndEnd, TRUE);
    fd_ = fd;
    slot_ = slot;
    path_ = std::move(name);
    return true;
  }
}

bool TempFile::RenameTo(const std::string& target, std::string& error) {
  Locked held;
  const bool closed = close(fd_) == 0;
  const int close_errno = errno;
  fd_ = -1;
  // ReplaceFileW wants full names (wine's fails with relative ones).
  const std::wstring from = FullPath(g_names[slot_]);
  const std::wstring to = FullPath(Wide(target));
  bool done = false;
  DWORD why = 0;
  if (closed && !from.empty() && !to.empty()) {
    if (GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES) {
      done = ReplaceFileW(to.c_str(), from.c_str(), nullptr,
                          REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr);
      why = GetLastError();
    }
    // The old file has gone meanwhile, or ReplaceFileW removed it but could not
    // move the new one: the new one is moved in under the name.
    if (!done && (why == 0 || why == ERROR_FILE_NOT_FOUND || why == ERROR_UNABLE_TO_MOVE_REPLACEMENT)) {
      done = MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING);
      why = GetLastError();
    }
  }
  if (!done) {
    error = !closed ? std::strerror(close_errno) : ErrorText(why ? why : GetLastError());
    DeleteFileW(g_names[slot_].c_str());
  }
  Forget(slot_);
  slot_ = -1;
  path_.clear();
  return done;
}

void TempFile::Remove() {
  if (slot_ < 0) return;
  Locked held;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  DeleteFileW(g_names[slot_].c_str());
  Forget(slot_);
  slot_ = -1;
  path_.clear();
}

}  // namespace replay
