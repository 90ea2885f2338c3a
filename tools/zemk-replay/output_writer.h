// Writes one output found by ResolveOutput. A file is written to a temporary file
// first and takes the output's place only once it is complete, so the name always
// holds either the old contents or the whole new ones; a device, FIFO or open
// descriptor is written to directly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/zemk-replay/output_target.h"
#include "tools/zemk-replay/temp_file.h"

namespace replay {

class OutputWriter {
 public:
  explicit OutputWriter(OutputTarget& target) : target_(target) {}
  OutputWriter(const OutputWriter&) = delete;
  OutputWriter& operator=(const OutputWriter&) = delete;

  bool Start(std::string& error);
  // Buffered; the first failure is kept for Finish.
  void Write(std::string_view bytes);
  bool Failed() const { return errno_ != 0; }
  // A file made through a temporary file can be gone back over (a container's sizes
  // and index written last); a device, FIFO or pipe cannot.
  bool Seekable() const { return target_.kind != OutputTarget::Direct; }
  // Seekable outputs: moves the write position as lseek does and returns it, or -1
  // (the failure kept for Finish).
  int64_t Seek(int64_t offset, int whence);
  // Seekable outputs: reads back up to size bytes written at offset, leaving the
  // write position; the count read (0 at the end), or -1.
  int64_t ReadAt(int64_t offset, char* data, size_t size);
  // Writes what is buffered and puts a temporary file in place. Without Finish the
  // temporary file is removed and the output stays as it was.
  bool Finish(std::string& error);

 private:
  bool Flush();
  bool Fail(int error_number);
  bool CopyIntoPlace();

  OutputTarget& target_;
  TempFile temp_;
  int fd_ = -1;
  int errno_ = 0;  // the first failure
  std::string buffer_;
};

// Writes bytes as the whole of the output.
bool WriteOutput(OutputTarget& target, std::string_view bytes, std::string& error);

}  // namespace replay
