// ZEMKLAUNCH starts ./ZEMK of the current directory once, with no arguments,
// does not wait for it, never looks on PATH, prints nothing and ends with 0.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

const fs::path Launcher = fs::path(ZEMK_BUILD_DIR) / "ZEMKLAUNCH";

struct LaunchResult {
  int exit_code;
  std::string output;  // stdout and stderr together
  double seconds;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the launcher in dir with the given PATH and waits for the launcher alone.
LaunchResult Launch(const fs::path& dir, const std::string& path_variable) {
  fs::path output = dir / "launcher-output";
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    dup2(fd, 2);
    setenv("PATH", path_variable.c_str(), 1);
    execl(Launcher.c_str(), "ZEMKLAUNCH", static_cast<char*>(nullptr));
    _exit(121);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::string text = ReadFile(output);
  fs::remove(output);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text, seconds};
}

// A stand-in game that records each start (argument count and directory), then lingers.
void WriteStandIn(const fs::path& file, const fs::path& marker_dir, int linger_seconds) {
  std::ofstream script(file);
  script << "#!/bin/sh\n"
         << "echo \"$# $(pwd)\" >> '" << (marker_dir / "started").string() << "'\n"
         << "sleep " << linger_seconds << "\n"
         << "echo done > '" << (marker_dir / "finished").string() << "'\n";
  script.close();
  fs::permissions(file, fs::perms::owner_all);
}

bool WaitForFile(const fs::path& file, double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (fs::exists(file)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return fs::exists(file);
}

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zemk-launcher-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::create_directory(dir_ / "game");
    fs::create_directory(dir_ / "elsewhere");
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(LauncherTest, StartsTheGameOnceWithoutArgumentsAndDoesNotWait) {
  WriteStandIn(dir_ / "game" / "ZEMK", dir_, 3);
  LaunchResult result = Launch(dir_ / "game", "/usr/bin:/bin");

  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, "");
  EXPECT_LT(result.seconds, 2.0) << "the launcher waited for the game";
  EXPECT_FALSE(fs::exists(dir_ / "finished")) << "the game should still be running";

  ASSERT_TRUE(WaitForFile(dir_ / "started", 5));
  ASSERT_TRUE(WaitForFile(dir_ / "finished", 10)) << "the game did not live on after the launcher";
  EXPECT_EQ(ReadFile(dir_ / "started"), "0 " + fs::canonical(dir_ / "game").string() + "\n");
}

TEST_F(LauncherTest, WithoutAGameStartsNothingNotEvenOneOnPath) {
  // A program of the same name on PATH must not be taken for the game.
  WriteStandIn(dir_ / "elsewhere" / "ZEMK", dir_, 0);
  LaunchResult result = Launch(dir_ / "game", (dir_ / "elsewhere").string() + ":/usr/bin:/bin");

  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, "");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(dir_ / "started"));
}

TEST_F(LauncherTest, AGameThatCannotRunIsIgnored) {
  std::ofstream(dir_ / "game" / "ZEMK") << "not a program\n";  // no execute permission
  LaunchResult result = Launch(dir_ / "game", "/usr/bin:/bin");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, "");
}

}  // namespace
