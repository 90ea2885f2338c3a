// Where outputs go on POSIX systems: links followed with lstat and readlink, files
// known by device and inode, /proc's links to open files written to as they are.
#include "tools/zemk-replay/output_target.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace replay {

namespace fs = std::filesystem;

std::optional<FileId> IdOf(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

namespace {

constexpr int MaxLinks = 40;  // as the kernel follows them

std::string Folder(const std::string& path) {
  std::string dir = fs::path(path).parent_path().string();
  return dir.empty() ? "." : dir;
}

// The path with every link and "." or ".." resolved; "" with errno set when it does not exist.
std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return {};
  std::string result(real);
  std::free(real);
  return result;
}

// A link inside /proc (such as /dev/stdout's /proc/self/fd/1) stands for an open
// file, not for a name that could be replaced.
bool InProc(const std::string& link) {
  std::string dir = RealPath(Folder(link));
  return dir == "/proc" || dir.rfind("/proc/", 0) == 0;
}

// The descriptor of this process that a /proc/PID/fd/N link names, or -1.
int OwnDescriptor(const std::string& link) {
  if (RealPath(Folder(link)) != RealPath("/proc/self/fd")) return -1;
  std::string leaf = fs::path(link).filename().string();
  int fd = -1;
  auto [end, ec] = std::from_chars(leaf.data(), leaf.data() + leaf.size(), fd);
  return ec == std::errc() && end == leaf.data() + leaf.size() ? fd : -1;
}

}  // namespace

std::string TempFolderFor(const OutputTarget& target) {
  std::string dir = Folder(target.path);
  if (!target.in_place || access(dir.c_str(), W_OK | X_OK) == 0) return dir;
  std::error_code ec;
  fs::path temp = fs::temp_directory_path(ec);
  return ec ? std::string("/tmp") : temp.string();
}

bool ResolveOutput(const std::string& option, const std::string& name, OutputTarget& target, std::string& error) {
  target.option = option;
  target.name = name;
  auto fail = [&](const std::string& why) {
    error = CannotWrite(name, why);
    return false;
  };
  std::string path = name;
  for (int links = 0;;) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) return fail(std::strerror(errno));
      const std::string leaf = fs::path(path).filename().string();
      if (leaf.empty() || leaf == "." || leaf == "..") return fail("not a file name");
      const std::string dir = RealPath(Folder(path));
      if (dir.empty()) return fail(std::strerror(errno));
      target.kind = OutputTarget::NewFile;
      target.path = path;
      target.clash_key = dir + "/" + leaf;
      return true;
    }
    if (S_ISLNK(st.st_mode)) {
      if (++links > MaxLinks) return fail(std::strerror(ELOOP));
      if (InProc(path)) {
        struct stat to;
        if (stat(path.c_str(), &to) != 0) return fail(std::strerror(errno));
        target.kind = OutputTarget::Direct;
        target.path = path;
        target.id = FileId{to.st_dev, to.st_ino};
        target.is_regular = S_ISREG(to.st_mode);
        return true;
      }
      char buffer[PATH_MAX];
      ssize_t length = readlink(path.c_str(), buffer, sizeof buffer);
      if (length < 0) return fail(std::strerror(errno));
      if (static_cast<size_t>(length) == sizeof buffer) return fail(std::strerror(ENAMETOOLONG));
      std::string link(buffer, static_cast<size_t>(length));
      path = link.front() == '/' ? link : (fs::path(Folder(path)) / link).string();
      continue;
    }
    if (S_ISDIR(st.st_mode)) return fail("it is a directory");
    target.path = path;
    target.id = FileId{st.st_dev, st.st_ino};
    target.is_regular = S_ISREG(st.st_mode);
    if (!target.is_regular) {
      target.kind = OutputTarget::Direct;
      return true;
    }
    // A file that may not be written is not replaced either.
    if (access(path.c_str(), W_OK) != 0) return fail(std::strerror(errno));
    target.kind = OutputTarget::ExistingFile;
    target.mode = st.st_mode & 07777;
    target.uid = st.st_uid;
    target.gid = st.st_gid;
    // Replacing the file would split it from its other names; a folder that takes
    // no new file leaves only writing over it.
    target.in_place = st.st_nlink > 1 || access(Folder(path).c_str(), W_OK | X_OK) != 0;
    return true;
  }
}

bool OpenDirect(OutputTarget& target, std::string& why) {
  int fd = -1;
  if (int own = OwnDescriptor(target.path); own >= 0) {
    // Our own standard output stays one stream: the same offset, no truncation.
    int flags = fcntl(own, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
      why = std::strerror(EBADF);
      return false;
    }
    fd = fcntl(own, F_DUPFD_CLOEXEC, 3);
  } else {
    target.seek_to_end = target.is_regular;  // adds to the file rather than overwrite its start
    // No O_TRUNC and no O_CREAT: a device or FIFO is written to, never made anew.
    fd = open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  }
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  target.fd = UniqueFd(fd);
  return true;
}

int OpenToRewrite(const std::string& path) { return open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC); }

bool KeepModeAndOwner(int fd, const OutputTarget& target) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  // Only root can give a file away; for anyone else the replaced file becomes theirs,
  // as any file they write does.
  if ((st.st_uid != target.uid || st.st_gid != target.gid) && fchown(fd, target.uid, target.gid) != 0 && errno != EPERM)
    return false;
  return fchmod(fd, static_cast<mode_t>(target.mode)) == 0;
}

}  // namespace replay
