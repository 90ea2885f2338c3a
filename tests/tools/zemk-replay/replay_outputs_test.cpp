// Where zemk-replay's outputs go and what a run leaves on disk: files replaced only
// when complete, links followed, devices and FIFOs written to and never replaced,
// the key script and other outputs never overwritten, nothing left half-written.
// Device cases use nodes and FIFOs made in the run's own folder, never /dev.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/replay_run.h"

namespace {

namespace fs = std::filesystem;
using test::ReplayLaunch;
using test::ReplayRun;

// RunCases gives this script to its runs as keys.txt and compares the file with it afterwards, so
// a case that damages the script fails.
constexpr const char* Script = "100 tap A\n";
constexpr const char* OldContents = "old contents\n";

// The stream is a temporary that closes at the end of its statement, so the text is on disk before
// the mode is set. Setting the mode afterwards also makes it exact, whatever the umask took away
// at creation.
void Write(const fs::path& path, const std::string& text, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, static_cast<fs::perms>(mode));
}

// Looks at a link itself and not at its target, which the link checks depend on. A missing path
// records a failure and gives a zeroed struct, so the type tests that follow come out false and
// the test goes on.
struct stat Lstat(const fs::path& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) ADD_FAILURE() << "missing: " << path;
  return st;
}

bool IsRoot() { return geteuid() == 0; }

// A character device like the system's null (1, 3) or full (1, 7), in the run's folder.
void MakeDevice(const fs::path& path, unsigned minor) {
  if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0) throw std::runtime_error("mknod failed");
  // mknod cuts its mode by the umask. With a mask of 022 the node would be 0644, and the cases run
  // as another user could not open it for writing.
  chmod(path.c_str(), 0666);
}

// The mask can be read only by setting it, so the second call puts it back at once. It belongs to
// the whole process: a file made by another thread between the two calls would get mask 0.
mode_t Umask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// The tone log of the first 100 ms, as a plain run writes it to a new file.
const std::string& ToneLog() {
  // Runs the program once, on first use, and shares the text between the tests. This run has no
  // key script while the cases have a tap at 100 ms, so the comparisons rely on that tap leaving
  // the log up to --until 100 unchanged.
  static const std::string log = [] {
    ReplayRun run = test::RunReplay({"--until", "100", "--tone-log", "t.txt"});
    return test::ReadFile(run.Path("t.txt"));
  }();
  return log;
}

// A link like /dev/stdout, in the run's folder: a test that failed must not replace
// the machine's own.
void LinkToStandardOutput(const fs::path& dir) { fs::create_symlink("/proc/self/fd/1", dir / "stdout"); }

// Comparing the whole of the captured output also fixes the order: first the log, then the closing
// line. If the program had replaced the link with a file, the log would be missing here and the
// link test would fail.
void WroteToStandardOutput(const ReplayRun& run) {
  EXPECT_EQ(run.out, ToneLog() + "stopped at 100\n");
  EXPECT_TRUE(S_ISLNK(Lstat(run.Path("stdout")).st_mode));
}

// One run and what it must leave. Cases without fixtures pass nullptr for prepare, and check may
// be empty, since RunCases tests it before the call.
struct OutputCase {
  const char* what;
  std::function<void(const fs::path& dir)> prepare;  // fixtures in the run's folder
  std::vector<std::string> args;                     // after --keys keys.txt
  int status;
  const char* err;                                  // part of the one error line; "" when none
  std::function<void(const ReplayRun& run)> check;  // what is left on disk
};

// user: runs the program as this user.
void RunCases(const std::vector<OutputCase>& cases, std::optional<uid_t> user = {}) {
  for (const OutputCase& c : cases) {
    // Names the case in each failure below. The checks do not stop the loop, so one bad case does
    // not hide the ones after it.
    SCOPED_TRACE(c.what);
    ReplayLaunch launch;
    launch.prepare = c.prepare;
    launch.user = user;
    ReplayRun run = test::RunReplay(c.args, Script, {}, launch);
    EXPECT_EQ(run.status, c.status) << run.err;
    // An empty err demands an empty error stream, not just any text.
    if (*c.err == '\0') {
      EXPECT_EQ(run.err, "");
    } else {
      // The pattern has to match the whole text and lets no newline in before the last character,
      // so a second line fails even when the first one is right.
      EXPECT_THAT(run.err, testing::MatchesRegex("zemk-replay: [^\n]*\n")) << run.err;
      EXPECT_THAT(run.err, testing::HasSubstr(c.err));
    }
    // The key script is never touched, and no temporary file stays behind.
    EXPECT_EQ(test::ReadFile(run.Path("keys.txt")), Script);
    for (const std::string& name : run.Files()) EXPECT_THAT(name, testing::Not(testing::EndsWith(".tmp")));
    if (c.check) c.check(run);
  }
}

// The arguments of a run that writes the first 100 ms of its tone log to `name`.
std::vector<std::string> ToneLogTo(const char* name) { return {"--until", "100", "--tone-log", name}; }

TEST(ReplayOutputs, FilesLinksAndDevicesAreWrittenWithoutBeingReplaced) {
  auto holds_log = [](const fs::path& path) { EXPECT_EQ(test::ReadFile(path), ToneLog()) << path; };
  int fifo = -1;  // both ends of the FIFO, held by the test: the program's open does not wait
  const std::vector<OutputCase> cases = {
      {"a new file", nullptr, ToneLogTo("t.txt"), 0, "",
       [&](const ReplayRun& run) {
         holds_log(run.Path("t.txt"));
         // The mask 07777 drops the file type bits. The program inherits the test's umask, so with
         // 022 the expected mode is 0644.
         EXPECT_EQ(Lstat(run.Path("t.txt")).st_mode & 07777, 0666 & ~Umask());
       }},
      {"an existing file keeps its mode", [](const fs::path& d) { Write(d / "t.txt", OldContents, 0600); },
       ToneLogTo("t.txt"), 0, "",
       [&](const ReplayRun& run) {
         holds_log(run.Path("t.txt"));
         // 0600 is narrower than what a new file gets under a usual umask, so a replacement that
         // forgot to copy the old mode shows up here.
         EXPECT_EQ(Lstat(run.Path("t.txt")).st_mode & 07777, 0600u);
       }},
      {"a hard link stays one file",
       [](const fs::path& d) {
         Write(d / "t.txt", OldContents);
         fs::create_hard_link(d / "t.txt", d / "other.txt");
       },
       ToneLogTo("t.txt"), 0, "",
       [&](const ReplayRun& run) {
         // Reads through the name the program was not given. Had a new file been renamed over
         // t.txt, other.txt would still hold the old contents and the link count would be 1.
         holds_log(run.Path("other.txt"));
         EXPECT_EQ(Lstat(run.Path("t.txt")).st_nlink, 2u);
       }},
      {"a symbolic link's target is written",
       [](const fs::path& d) {
         Write(d / "target.txt", OldContents);
         fs::create_symlink("target.txt", d / "link.txt");
       },
       ToneLogTo("link.txt"), 0, "",
       [&](const ReplayRun& run) {
         EXPECT_TRUE(S_ISLNK(Lstat(run.Path("link.txt")).st_mode));
         holds_log(run.Path("target.txt"));
       }},
      {"a dangling link's target is made",
       [](const fs::path& d) {
         fs::create_directory(d / "sub");
         // The link's text is relative, so it resolves from the link's own folder. The folder sub
         // exists and new.txt does not, which leaves the file as the one thing to make.
         fs::create_symlink("sub/new.txt", d / "link.txt");
       },
       ToneLogTo("link.txt"), 0, "",
       [&](const ReplayRun& run) {
         EXPECT_TRUE(S_ISLNK(Lstat(run.Path("link.txt")).st_mode));
         holds_log(run.Path("sub/new.txt"));
       }},
      {"a FIFO is written to",
       [&](const fs::path& d) {
         mkfifo((d / "fifo").c_str(), 0666);
         // On Linux, opening a FIFO for both reading and writing does not wait for a peer, and the
         // open descriptor keeps the written bytes after the program exits. O_NONBLOCK makes the
         // read in the check fail instead of hanging when nothing was written.
         fifo = open((d / "fifo").c_str(), O_RDWR | O_NONBLOCK);
       },
       ToneLogTo("fifo"), 0, "",
       [&](const ReplayRun& run) {
         EXPECT_TRUE(S_ISFIFO(Lstat(run.Path("fifo")).st_mode));
         std::string got(4096, '\0');
         ssize_t n = read(fifo, got.data(), got.size());
         // A failed or empty read becomes an empty string, so the comparison reports it. One read
         // is enough as long as the log fits the 4096 bytes.
         got.resize(n > 0 ? static_cast<size_t>(n) : 0);
         EXPECT_EQ(got, ToneLog());
         close(fifo);
       }},
      {"our own standard output, linked as /dev/stdout is, is written to in turn", LinkToStandardOutput,
       ToneLogTo("stdout"), 0, "", WroteToStandardOutput},
  };
  RunCases(cases);
}

TEST(ReplayOutputs, DevicesAreWrittenToAndStayDevices) {
  if (!IsRoot()) GTEST_SKIP() << "making device nodes needs root";
  const std::vector<OutputCase> cases = {
      {"a device is written to", [](const fs::path& d) { MakeDevice(d / "null", 3); }, ToneLogTo("null"), 0, "",
       [](const ReplayRun& run) { EXPECT_TRUE(S_ISCHR(Lstat(run.Path("null")).st_mode)); }},
      {"a full device is an error and stays a device", [](const fs::path& d) { MakeDevice(d / "full", 7); },
       ToneLogTo("full"), 2, "cannot write \"full\": No space left on device",
       [](const ReplayRun& run) {
         // Writes to this device fail with ENOSPC, the reason quoted in the expected message. The
         // node must outlive the failure: cleaning up after an error must not remove the output
         // itself.
         EXPECT_TRUE(S_ISCHR(Lstat(run.Path("full")).st_mode));
         EXPECT_EQ(run.out, "");  // no "stopped at" line after a failure
       }},
      {"a symbolic link to a device is followed",
       [](const fs::path& d) {
         MakeDevice(d / "null", 3);
         fs::create_symlink("null", d / "quiet");
       },
       ToneLogTo("quiet"), 0, "",
       [](const ReplayRun& run) {
         EXPECT_TRUE(S_ISCHR(Lstat(run.Path("null")).st_mode));
         // Both the link and the node are checked, since replacing either would leave a plain file
         // in its place.
         EXPECT_TRUE(S_ISLNK(Lstat(run.Path("quiet")).st_mode));
       }},
  };
  RunCases(cases);
}

TEST(ReplayOutputs, AnOrdinaryUserWritesDevicesAndFilesBeyondAFolderItCannotChange) {
  if (!IsRoot()) GTEST_SKIP() << "running as another user needs root";
  // The run's folder belongs to root and takes no new file from this user.
  const uid_t nobody = 65534;
  const std::vector<OutputCase> cases = {
      {"a device", [](const fs::path& d) { MakeDevice(d / "null", 3); }, ToneLogTo("null"), 0, "",
       [](const ReplayRun& run) { EXPECT_TRUE(S_ISCHR(Lstat(run.Path("null")).st_mode)); }},
      {"standard output", LinkToStandardOutput, ToneLogTo("stdout"), 0, "", WroteToStandardOutput},
      {"a file it may write, rewritten in place", [](const fs::path& d) { Write(d / "t.txt", OldContents, 0666); },
       ToneLogTo("t.txt"), 0, "",
       [](const ReplayRun& run) {
         EXPECT_EQ(test::ReadFile(run.Path("t.txt")), ToneLog());
         // The folder takes no new file from this user, so the contents have to be written into
         // the existing file. A replacement made by the user would belong to 65534, not to root.
         EXPECT_EQ(Lstat(run.Path("t.txt")).st_uid, 0u);
       }},
      {"a new file is refused", nullptr, ToneLogTo("t.txt"), 2, "cannot write \"t.txt\": Permission denied",
       [](const ReplayRun& run) { EXPECT_EQ(run.Files(), std::vector<std::string>{"keys.txt"}); }},
      {"a file it may not write is refused", [](const fs::path& d) { Write(d / "t.txt", OldContents, 0644); },
       ToneLogTo("t.txt"), 2, "cannot write \"t.txt\": Permission denied",
       [](const ReplayRun& run) { EXPECT_EQ(test::ReadFile(run.Path("t.txt")), OldContents); }},
  };
  RunCases(cases, nobody);
}

TEST(ReplayOutputs, AnOutputThatIsTheKeyScriptOrAnotherOutputIsRefusedBeforeTheRun) {
  // Empty output means that not even the closing "stopped at" line was printed, and the listing
  // shows that the refused output was not created.
  auto nothing_new = [](const ReplayRun& run) {
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.Files(), std::vector<std::string>{"keys.txt"});
  };
  auto link_to_script = [](const char* name, bool hard) {
    return [name, hard](const fs::path& d) {
      // The symbolic link stores the bare name, which resolves from its own folder. The hard link
      // needs an existing file, so keys.txt has to be in place before prepare is called.
      hard ? fs::create_hard_link(d / "keys.txt", d / name) : fs::create_symlink("keys.txt", d / name);
    };
  };
  // The names must be sorted, because they are compared with the whole listing, and the link to
  // the script must come last, because back() is the name read to see that the script's contents
  // survived.
  auto only = [](std::vector<std::string> names) {
    return [names](const ReplayRun& run) {
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.Files(), names);
      EXPECT_EQ(test::ReadFile(run.Path(names.back())), Script);
    };
  };
  // The clashes are found by the file reached and not by the spelling: "./keys.txt", links to the
  // script and "sub/../a.png" are refused like the plain name. Where a message names two options,
  // the one given later is reported as clashing with the earlier one.
  const std::vector<OutputCase> cases = {
      {"a shot",
       nullptr,
       {"--shot", "200:keys.txt"},
       2,
       "--shot \"200:keys.txt\" would overwrite the key script",
       nothing_new},
      {"the WAV", nullptr, {"--wav", "keys.txt"}, 2, "--wav \"keys.txt\" would overwrite the key script", nothing_new},
      {"another name", nullptr, {"--tone-log", "./keys.txt"}, 2, "would overwrite the key script", nothing_new},
      {"a symbolic link to it",
       link_to_script("link.txt", false),
       {"--state", "100:link.txt"},
       2,
       "--state \"100:link.txt\" would overwrite the key script",
       only({"keys.txt", "link.txt"})},
      {"a hard link to it",
       link_to_script("same.txt", true),
       {"--opl-log", "same.txt"},
       2,
       "would overwrite the key script",
       only({"keys.txt", "same.txt"})},
      {"a shot and a state",
       nullptr,
       {"--shot", "100:a.png", "--state", "100:a.png"},
       2,
       "--state \"100:a.png\" would write the same file as --shot \"100:a.png\"",
       nothing_new},
      {"the WAV and a log",
       nullptr,
       {"--wav", "d2", "--tone-log", "d2"},
       2,
       "--tone-log \"d2\" would write the same file as --wav \"d2\"",
       nothing_new},
      {"two shots",
       nullptr,
       {"--shot", "100:a.png", "--shot", "200:a.png"},
       2,
       "would write the same file",
       nothing_new},
      {"two names of one new file",
       [](const fs::path& d) { fs::create_directory(d / "sub"); },
       {"--shot", "100:a.png", "--opl-log", "sub/../a.png"},
       2,
       "would write the same file",
       [](const ReplayRun& run) {
         // Neither spelling of a.png exists beforehand, so the match cannot come from comparing
         // two existing files. The listing also shows that finding it left no a.png behind.
         EXPECT_EQ(run.Files(), (std::vector<std::string>{"keys.txt", "sub"}));
       }},
      {"a link and its target",
       [](const fs::path& d) { fs::create_symlink("a.png", d / "b.png"); },
       {"--shot", "100:a.png", "--shot", "200:b.png"},
       2,
       "would write the same file",
       [](const ReplayRun& run) {
         // b.png is a dangling link to a.png. It must remain, and its target must not have been
         // left behind by the check.
         EXPECT_EQ(run.Files(), (std::vector<std::string>{"b.png", "keys.txt"}));
       }},
  };
  RunCases(cases);
}

TEST(ReplayOutputs, UnreadableStandardInputIsOneLineAndStatus2) {
  // The kinds can fail with different system errors, so the pattern below asks for some reason
  // after the colon without fixing its text.
  for (auto kind : {ReplayLaunch::Stdin::Closed, ReplayLaunch::Stdin::Directory, ReplayLaunch::Stdin::WriteOnly}) {
    ReplayLaunch launch;
    launch.stdin_kind = kind;
    ReplayRun run = test::RunReplay({"--keys", "-", "--shot", "0:a.png"}, {}, {}, launch);
    EXPECT_EQ(run.status, 2) << static_cast<int>(kind);
    EXPECT_THAT(run.err,
                testing::MatchesRegex("zemk-replay: cannot read the key script from standard input: [^\n]+\n"));
    // The script was to come from standard input, so there is no keys.txt either and the folder
    // must be quite empty.
    EXPECT_TRUE(run.Files().empty());
  }
}

TEST(ReplayOutputs, RunningOutOfMemoryIsOneLineAndAStatusOfItsOwn) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#else
  // Two million taps: their four million key events need more memory than the program may have.
  ReplayLaunch launch;
  // 64 MiB is 67,108,864 bytes, which is less than 17 bytes for each of the four million events.
  launch.memory_limit = 64ull << 20;
  launch.prepare = [](const fs::path& d) {
    std::ofstream f(d / "huge.txt", std::ios::binary);
    std::string lines;
    // A line is 8 bytes, so this block is 800,000 bytes and the file, with 20 of them, is
    // 16,000,000 bytes. Building one block and repeating it keeps the test's own memory small.
    for (int i = 0; i < 100'000; ++i) lines += "0 tap A\n";
    for (int i = 0; i < 20; ++i) f << lines;
  };
  ReplayRun run = test::RunReplay({"--keys", "huge.txt", "--shot", "0:a.png"}, {}, {}, launch);
  // Status 3 tells this failure from bad input, which gives 2.
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err, "zemk-replay: out of memory\n");
  EXPECT_EQ(run.Files(), std::vector<std::string>{"huge.txt"});
#endif
}

// Waits until a file other than the output appears in dir with contents: the
// output's temporary file (the checks before the run make and remove an empty one).
bool WaitForTemporaryFile(const fs::path& dir, const std::string& output) {
  // The steady clock is not moved by changes of the system time. The limit turns a temporary file
  // that never appears into a failed test instead of an endless wait.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < give_up) {
    std::error_code ec;
    // A file can vanish between the listing and the size query. file_size then sets ec and returns
    // the largest value, which is above 0, so ec has to be tested after the call.
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
      if (e.path().filename() != output && fs::file_size(e.path(), ec) > 0 && !ec) return true;
    usleep(100);
  }
  return false;
}

TEST(ReplayOutputs, AnInterruptedWriteLeavesTheOldFileAndNoTemporaryFile) {
  // One minute of sound takes a good part of a second to render into the WAV's
  // temporary file; SIGINT arrives while it is being written.
  for (int attempt = 0; attempt < 5; ++attempt) {
    ReplayLaunch launch;
    launch.prepare = [](const fs::path& d) { Write(d / "run.wav", OldContents, 0600); };
    bool seen = false;
    launch.while_running = [&](pid_t pid, const fs::path& d) {
      seen = WaitForTemporaryFile(d, "run.wav");
      // The signal goes out even when no file was seen, so the run need not render its whole
      // minute before the assertion below reports the timeout.
      kill(pid, SIGINT);
    };
    ReplayRun run = test::RunReplay({"--until", "60000", "--wav", "run.wav"}, {}, {}, launch);
    ASSERT_TRUE(seen) << "no temporary file appeared";
    // A finished write has replaced run.wav, so this attempt proves nothing. The next one calls
    // prepare again and starts from the old contents.
    if (run.status == 0) continue;  // the write was done before the signal came: try again
    // SIGINT is 2, so the status is 130, the shell's usual value for a program ended by that
    // signal.
    EXPECT_EQ(run.status, 128 + SIGINT);
    EXPECT_EQ(test::ReadFile(run.Path("run.wav")), OldContents);
    EXPECT_EQ(run.Files(), std::vector<std::string>{"run.wav"});
    return;
  }
  FAIL() << "every write ended before its signal";
}

TEST(ReplayOutputs, MessagesQuoteTheBadInputSafely) {
  // Sequences that would clear the screen and set the window title if a terminal received them
  // raw. The message has to show them as text.
  const std::string escape = "10 tap \x1b[2J\x1b]0;title\x07\n";
  // Ten million characters stand for input of any length. The message keeps the first 80 and marks
  // the cut with dots after the closing quote, which is how it stays within the 200 bytes checked
  // below.
  const std::string long_line = "10 tap " + std::string(10'000'000, 'Q') + "\n";
  struct Case {
    std::vector<std::string> args;
    std::string keys;
    std::string shows;
  };
  const Case cases[] = {
      {{}, escape, "unknown key \"\\x1B[2J\\x1B]0;title\\x07\""},
      {{}, long_line, "unknown key \"" + std::string(80, 'Q') + "\"..."},
      {{"--\x1b[31mred"}, "", "unknown argument \"--\\x1B[31mred\""},
      {{"--until", "1\r2"}, "", "got \"1\\r2\""},
  };
  for (const Case& c : cases) {
    ReplayRun run = test::RunReplay(c.args, c.keys);
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, testing::HasSubstr(c.shows));
    EXPECT_LE(run.err.size(), 200u);
    // The last character is left out because it is the newline that ends the line. Writing i + 1
    // avoids size() - 1, which would wrap on an empty message, and the cast keeps bytes from 0x80
    // up from counting as negative.
    for (size_t i = 0; i + 1 < run.err.size(); ++i)
      EXPECT_GE(static_cast<unsigned char>(run.err[i]), 0x20) << "raw control character at " << i;
  }
}

}  // namespace
