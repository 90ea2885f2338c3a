// Writes one output found by ResolveOutput. A file is written to a temporary file
// first and takes the output's place only once it is complete, so the name always
// holds either the old contents or the whole new ones; a device, FIFO or open
// descriptor is written to directly.
#pragma once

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
