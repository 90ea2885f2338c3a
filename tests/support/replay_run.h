// Runs the zemk-replay program for a scenario test and hands back what it did.
//
//   test::ReplayRun run = test::RunReplay({"--until", "2000", "--shot", "100:a.png"},
//                                         "0 tap Enter\n1500 down Right\n");
//   EXPECT_EQ(run.status, 0);
//   EXPECT_EQ(run.LastLine(), "stopped at 2000");
//   test::Image shot = test::ReadPng(run.Path("a.png"));
//
// Each run gets a fresh temporary directory as its working directory, so relative
// output names in the arguments land there; the directory is removed when the last
// copy of the ReplayRun goes away. A non-empty key script is written to "keys.txt"
// in that directory and passed as "--keys keys.txt" in front of the other arguments.
// stdin_text becomes the program's standard input (for "--keys -").
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test {

// A directory under the system's temporary directory, removed with the last owner.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct ReplayRun {
  int status = -1;            // zemk-replay's exit status (0 after a run, 2 for bad arguments)
  std::string out;            // standard output
  std::string err;            // standard error
  std::filesystem::path dir;  // the working directory of the run
  std::shared_ptr<TempDir> owner;

  std::filesystem::path Path(std::string_view name) const { return dir / name; }
  // Standard output split into lines, without their line breaks.
  std::vector<std::string> Lines() const;
  // The last line of standard output ("exit 1 at 5123", "stopped at 5000"), or "".
  std::string LastLine() const;
  // The names of the files in the working directory, sorted (keys.txt included).
  std::vector<std::string> Files() const;
};

// Runs ZEMK_BUILD_DIR "/zemk-replay" as a child process.
ReplayRun RunReplay(const std::vector<std::string>& args, std::string_view keys = {}, std::string_view stdin_text = {});

// What else a run of the program may need, for tests of how it meets its surroundings.
struct ReplayLaunch {
  enum class Stdin { Text, Closed, Directory, WriteOnly };
  Stdin stdin_kind = Stdin::Text;  // Text: stdin_text
  // Called in the working directory's parent process before the start, with that directory.
  std::function<void(const std::filesystem::path& dir)> prepare;
  // Called while the program runs; the run's result comes once it has ended.
  std::function<void(pid_t pid, const std::filesystem::path& dir)> while_running;
  std::optional<uid_t> user;             // run as this user (and its group of the same number)
  std::optional<uint64_t> memory_limit;  // bytes of address space
};
ReplayRun RunReplay(const std::vector<std::string>& args, std::string_view keys, std::string_view stdin_text,
                    const ReplayLaunch& launch);

// Splits text into lines (a final line without a line break counts too).
std::vector<std::string> SplitLines(std::string_view text);
std::string ReadFile(const std::filesystem::path& path);

}  // namespace test
