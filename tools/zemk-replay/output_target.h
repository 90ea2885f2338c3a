// Where each output of a replay goes, found before the run so that no output can
// replace something it should not: a device, a FIFO or a pipe is written to as it
// is, a symbolic link's target is written and not the link, and no output may be
// the key script or a file that another output writes too.
//
// What the file system is asked differs between POSIX systems and Windows; those
// routines live in output_target_posix.cpp and output_target_windows.cpp, the rules
// built on them here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace replay {

// An open file descriptor of the C library, closed with its owner.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();
  int get() const { return fd_; }
  int Release();

 private:
  int fd_ = -1;
};

// Which file a name leads to: device and inode on POSIX systems, volume serial
// number and file index on Windows.
struct FileId {
  uint64_t volume = 0;
  uint64_t file = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

struct OutputTarget {
  enum Kind {
    NewFile,       // path does not exist yet: written to a temporary file and renamed into place
    ExistingFile,  // a regular file: replaced the same way, keeping its mode and owner, or
                   // rewritten in place (in_place) to keep its other hard links or because
                   // its folder takes no new file
    Direct,        // a device, FIFO, socket, pipe or an open descriptor (/dev/stdout): written to as it is
  };
  Kind kind = NewFile;
  std::string option;        // how the command line named it, for messages: --shot "100:a.png"
  std::string name;          // the name as given
  std::string path;          // NewFile, ExistingFile: the file itself, symbolic links followed
  std::string clash_key;     // NewFile: the folder's real path and the file name
  std::optional<FileId> id;  // ExistingFile, Direct: the file it is
  bool is_regular = false;   // the file is a regular file (also when Direct)
  uint32_t mode = 0;         // ExistingFile: its permission bits (POSIX systems)
  uint32_t uid = 0;          // ExistingFile: its owner (POSIX systems)
  uint32_t gid = 0;
  bool in_place = false;     // ExistingFile
  bool seek_to_end = false;  // Direct: a regular file opened anew, written after its contents
  UniqueFd fd;               // Direct: open for writing once Open has run
};

// Whether any output is the key script or two outputs that replace a file are the
// same file; sets error to the line that tells which. key_script_id: the script's
// file, when it is one.
bool FindClash(const std::vector<OutputTarget*>& targets, const std::optional<FileId>& key_script_id,
               const std::string& key_script_name, std::string& error);

// The last check before the run: opens every Direct target for writing and makes
// sure a new or replaced file can be created in its folder (leaving nothing behind).
bool OpenOutput(OutputTarget& target, std::string& error);

// The one line that says an output cannot be written, and why.
std::string CannotWrite(const std::string& name, const std::string& why);

// Each system's own part.

// Follows name to the file an output writes: sets kind, path, clash_key, id, mode.
// Returns false with a one-line error when name cannot be an output (a folder, a
// file we may not write, a folder that does not exist).
bool ResolveOutput(const std::string& option, const std::string& name, OutputTarget& target, std::string& error);

// Opens a Direct target for writing into target.fd; false with the reason in why.
bool OpenDirect(OutputTarget& target, std::string& why);

// Opens the existing file at path for writing, emptied, as a descriptor; -1 with errno set.
int OpenToRewrite(const std::string& path);

// Gives the finished temporary file (fd) an existing target's mode and owner before
// it takes the target's place; false with errno set.
bool KeepModeAndOwner(int fd, const OutputTarget& target);

// Where the temporary file of a NewFile or ExistingFile target goes: its own
// folder, or the system's temporary folder for one written in place whose folder
// takes no new file.
std::string TempFolderFor(const OutputTarget& target);

// The identity of the file at path (symbolic links followed), if it exists.
std::optional<FileId> IdOf(const std::string& path);

}  // namespace replay
