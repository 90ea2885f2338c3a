/*
 * Launches zemk-replay in a forked child and gathers its exit status and output into a ReplayRun.
 * The temporary directory holds the captured streams beside a "run" subdirectory, the child's
 * working directory, so Files() doesn't list them. Input files and the prepare hook are finished
 * before the fork. The parent then calls while_running, reaps the child and only afterwards reads
 * the output back.
 */
#include "tests/support/replay_run.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  fs::path base = fs::temp_directory_path();
  for (;;) {
    fs::path candidate = base / ("zemk-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::error_code ec;
    // An existing directory gives false without an error, so the loop moves to the next counter
    // value: after zemk-test-4242-0 comes zemk-test-4242-1. Real errors end the loop by throwing.
    if (fs::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
    if (ec) throw std::runtime_error("cannot create a temporary directory: " + ec.message());
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor, which
  // would terminate the test program.
  fs::remove_all(path_, ec);
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // "a\nb" and "a\nb\n" both give two lines, because start has reached the size after a final
  // break; "\n\n" gives two empty lines, and empty text gives none.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> ReplayRun::Lines() const { return SplitLines(out); }

std::string ReplayRun::LastLine() const {
  std::vector<std::string> lines = Lines();
  return lines.empty() ? std::string() : lines.back();
}

std::vector<std::string> ReplayRun::Files() const {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

void WriteFile(const fs::path& path, std::string_view text) {
  std::ofstream f(path, std::ios::binary);
  f.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!f) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

ReplayRun RunReplay(const std::vector<std::string>& args, std::string_view keys, std::string_view stdin_text) {
  return RunReplay(args, keys, stdin_text, ReplayLaunch{});
}

ReplayRun RunReplay(const std::vector<std::string>& args, std::string_view keys, std::string_view stdin_text,
                    const ReplayLaunch& launch) {
  ReplayRun run;
  run.owner = std::make_shared<TempDir>();
  run.dir = run.owner->path() / "run";
  fs::create_directory(run.dir);
  const fs::path out_path = run.owner->path() / "stdout";
  const fs::path err_path = run.owner->path() / "stderr";
  const fs::path in_path = run.owner->path() / "stdin";
  WriteFile(in_path, stdin_text);

  std::vector<std::string> argv_strings{ZEMK_BUILD_DIR "/zemk-replay"};
  if (!keys.empty()) {
    WriteFile(run.dir / "keys.txt", keys);
    argv_strings.insert(argv_strings.end(), {"--keys", "keys.txt"});
  }
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer into argv_strings, so it must not grow or change from here until execv.
  for (std::string& a : argv_strings) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (launch.prepare) launch.prepare(run.dir);

  using Stdin = ReplayLaunch::Stdin;
  // Reading a directory fails with EISDIR, and reading a write-only descriptor with EBADF.
  const char* in_name = launch.stdin_kind == Stdin::Directory ? "/" : in_path.c_str();
  const int in_flags = launch.stdin_kind == Stdin::WriteOnly ? O_WRONLY : O_RDONLY;
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int in = open(in_name, in_flags);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    // _exit skips the exit handlers and stdio buffers inherited from the test process.
    if (in < 0 || out < 0 || err < 0 || chdir(run.dir.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (launch.stdin_kind == Stdin::Closed) close(0);
    if (launch.memory_limit) {
      struct rlimit limit = {*launch.memory_limit, *launch.memory_limit};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
    }
    // The user ID goes last, since giving up root first would take away the right to change
    // groups.
    if (launch.user && (setgroups(0, nullptr) != 0 || setgid(*launch.user) != 0 || setuid(*launch.user) != 0))
      _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // The child is not yet reaped here, so its pid stays reserved even if it has already ended.
  if (launch.while_running) launch.while_running(pid, run.dir);
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0) {
  }
  // Death by a signal is reported the shell's way: SIGKILL, 9, becomes 137. A failed child setup
  // or execv shows as 127.
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  run.out = ReadFile(out_path);
  run.err = ReadFile(err_path);
  return run;
}

}  // namespace test
