#include "tools/zemk-replay/output_target.h"

#include <unistd.h>

#include "platform/host_scripted/message_text.h"
#include "tools/zemk-replay/temp_file.h"

namespace replay {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) close(fd_);
}

int UniqueFd::Release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

std::string CannotWrite(const std::string& name, const std::string& why) {
  return "cannot write " + scripted::Quoted(name, std::string::npos) + ": " + why;
}

bool FindClash(const std::vector<OutputTarget*>& targets, const std::optional<FileId>& key_script_id,
               const std::string& key_script_name, std::string& error) {
  for (size_t i = 0; i < targets.size(); ++i) {
    const OutputTarget& a = *targets[i];
    if (a.is_regular && key_script_id && a.id == key_script_id) {
      error = a.option + " would overwrite the key script " + scripted::Quoted(key_script_name, std::string::npos);
      return true;
    }
    for (size_t j = 0; j < i; ++j) {
      const OutputTarget& b = *targets[j];
      // Writes to a device, a FIFO or an open descriptor all arrive; only a file
      // that is replaced or rewritten would keep just the last of them.
      if (a.kind == OutputTarget::Direct && b.kind == OutputTarget::Direct) continue;
      if ((a.kind == OutputTarget::Direct && !a.is_regular) || (b.kind == OutputTarget::Direct && !b.is_regular))
        continue;
      const bool same = a.kind == OutputTarget::NewFile ? b.kind == OutputTarget::NewFile && a.clash_key == b.clash_key
                                                        : a.id && a.id == b.id;
      if (same) {
        error = a.option + " would write the same file as " + b.option;
        return true;
      }
    }
  }
  return false;
}

bool OpenOutput(OutputTarget& target, std::string& error) {
  std::string why;
  if (target.kind == OutputTarget::Direct) {
    if (OpenDirect(target, why)) return true;
    error = CannotWrite(target.name, why);
    return false;
  }
  // A temporary file must be possible where the output's one will be made.
  TempFile probe;
  if (probe.Create(TempFolderFor(target), why)) return true;
  error = CannotWrite(target.name, why);
  return false;
}

}  // namespace replay
