// zemk-replay: runs the whole ZEMK program on the scripted host and writes what a
// viewer and listener would have seen and heard. main.cpp is a thin wrapper around
// Main; tests and benchmarks call Main or Run in-process.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace replay {

// A bad command line; the message is the one line zemk-replay prints.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TimedFile {
  uint64_t ms = 0;
  std::string path;
};

struct Options {
  std::string keys_file;  // "": no keys; "-": standard input
  std::optional<std::string>
      keys_text;                        // the script itself (a share link's, or in-process runs'), instead of keys_file
  std::string keys_text_name = "keys";  // what messages call it
  machine::TimeOfDay clock{};
  std::optional<uint64_t> until_ms;  // default: 5000 ms after the script's last event
  bool no_fm = false;
  std::string corrupt;  // name of the embedded block to damage
  std::vector<TimedFile> shots;
  std::vector<TimedFile> states;
  std::string wav, opl_log, tone_log;
  std::string video;  // video_output.h
  // Not on the command line: the results do not depend on it, only the run time does.
  bool skip_idle_polls = true;
};

// Throws UsageError.
Options ParseArguments(const std::vector<std::string>& args);

// zemk-replay's exit status when memory ran out.
constexpr int OutOfMemoryStatus = 3;

struct Outcome {
  int status = 0;           // zemk-replay's exit status: 0 after a run, 2 on an error
  bool exited = false;      // the program ended by itself (otherwise the time limit stopped it)
  int exit_code = 0;        // the program's exit code when it ended
  uint64_t end_ns = 0;      // machine time at the end of the run
  uint64_t skipped_ns = 0;  // machine time passed over while the game only polled
};

// One run: reads the key script, checks every output (output_plan.h), runs the
// program, writes the outputs. Console lines and the final "exit CODE at MS" /
// "stopped at MS" go to out, an error line to err (with status 2). Throws
// std::bad_alloc when memory runs out.
Outcome Run(const Options& options, std::istream& in, std::ostream& out, std::ostream& err);

// The whole tool: command line to exit status (OutOfMemoryStatus and one line when
// memory runs out).
int Main(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

// The current game state as the --state file holds it (one JSON object and a line break).
std::string StateJson();
// Machine time in milliseconds with three decimals, as the logs write it.
std::string FormatMs(uint64_t ns);

}  // namespace replay
