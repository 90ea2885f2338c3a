// The files of ZEMK --record and --play: a recording read whole, and one written to a
// temporary file beside its place that takes that place once the game has ended, so
// that an unfinished recording never stands where a finished one is expected.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host_common/recorder.h"

namespace sdl_host {

// The text of the file, or nothing with the reason in `error`.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::string& error);

// True when both names lead to one file (through a link, another path, another case).
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

class RecordingFile final : public host::Recorder::Sink {
 public:
  // Makes the temporary file beside `target`; false with the reason in `error`.
  bool Open(const std::filesystem::path& target, std::string& error);
  // Adds text to the temporary file at once (so that it shows the game so far).
  void Add(std::string_view text) override;
  // Puts the file in place of the target.
  bool Finish(std::string& error);
  // Removes the temporary file if it is still there.
  ~RecordingFile() override;

 private:
  std::filesystem::path target_;
  std::filesystem::path temp_;
  std::ofstream out_;
};

}  // namespace sdl_host
