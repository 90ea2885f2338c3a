// A temporary file that an output is written to before it takes the output's place.
// It is removed unless it was renamed into place, also when the program is ended
// while it exists: by SIGINT, SIGTERM, SIGHUP or SIGQUIT (temp_file_posix.cpp), or on
// Windows by Ctrl+C, Ctrl+Break or the console closing (temp_file_windows.cpp).
#pragma once

#include <string>

namespace replay {

class TempFile {
 public:
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() { Remove(); }

  // Creates a new, empty file in folder dir (mode 0666 less the umask). Returns false
  // with the reason in error (strerror text) when dir takes no new file.
  bool Create(const std::string& dir, std::string& error);
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // Closes the file and renames it to target, replacing a file there (on Windows
  // keeping that file's attributes and access rights). On failure the file is removed.
  bool RenameTo(const std::string& target, std::string& error);
  // Closes and removes the file, if there is one.
  void Remove();

 private:
  int fd_ = -1;
  int slot_ = -1;  // where the signal handler finds the name
  std::string path_;
};

}  // namespace replay
