// The desktop host with a sound device that does not answer: SDL's disk audio
// driver writes into a FIFO, whose other end stands in for the sound server (it
// reads, never reads, stops reading, or is never opened, so that the device's
// open blocks). Each case runs a small program on the dummy video driver with
// sound, in a child process (a death test) that an alarm ends should it hang, and
// ends it as the desktop program does: the process must end with the program's
// exit code.
#include <SDL.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "platform/host_common/program_runner.h"
#include "platform/host_sdl/sdl_host.h"
#include "platform/machine/machine.h"
#include "platform/pc/pc.h"
#include "tests/platform/host_sdl/dummy_desktop.h"

namespace {

constexpr uint64_t Ms = 1'000'000;
// A child still running after this many seconds hangs (and fails by SIGALRM).
constexpr unsigned HangSeconds = 10;

// The other end of the FIFO.
enum class Reader {
  Drains,      // a sound server that plays
  NeverReads,  // open but never read: the device's writes block once the pipe is full
  StopsAtEnd,  // reads until just before the end: the device stalls as the game ends
  Absent,      // never opened: the device's open blocks
  Late,        // opened 300 ms after the device starts opening, then read
};

// How the program ends.
enum class End {
  Quits,   // by itself, as Esc Y ends the game
  Closed,  // SIGTERM, which SDL turns into the window's close button
};

struct Case {
  const char* name;
  Reader reader;
  End end;
  uint64_t play_ms;  // how long the program makes sounds before it ends
  int code;          // the exit code of the process
  bool released;     // the host shuts SDL's audio down (false: the device is left behind)
  bool warns;        // the "no sound" warning on standard error
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case Cases[] = {
    {"HealthyDeviceClosesCleanly", Reader::Drains, End::Quits, 400, 1, true, false},
    {"StalledDeviceQuit", Reader::NeverReads, End::Quits, 500, 1, false, false},
    {"StalledDeviceWindowClosed", Reader::NeverReads, End::Closed, 500, 255, false, false},
    {"DeviceStallingAtTheEnd", Reader::StopsAtEnd, End::Quits, 400, 1, false, false},
    {"DeviceNeverOpensGameGoesOnSilently", Reader::Absent, End::Quits, 1300, 1, false, true},
    {"DeviceNeverOpensWindowClosedWhileOpening", Reader::Absent, End::Closed, 300, 255, false, false},
    {"DeviceOpeningLateButInTime", Reader::Late, End::Quits, 800, 1, true, false},
};

std::atomic<uint64_t> bytes_read{0};
std::atomic<bool> stop_reading{false};

// Opens the reading end at once, whether a writer is there or not; a one-page pipe
// fills after two of the device's buffers.
int OpenReader(const std::string& fifo) {
  const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return fd;
  fcntl(fd, F_SETPIPE_SZ, 4096);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

void ReadUntilStopped(int fd) {
  char buffer[4096];
  while (!stop_reading) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes_read += static_cast<uint64_t>(n);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));  // no writer yet
    }
  }
}

void StartReader(Reader reader, const std::string& fifo) {
  switch (reader) {
    case Reader::NeverReads: OpenReader(fifo); break;
    case Reader::Drains:
    case Reader::StopsAtEnd: {
      const int fd = OpenReader(fifo);
      std::thread([fd] { ReadUntilStopped(fd); }).detach();
      break;
    }
    case Reader::Late:
      std::thread([fifo] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ReadUntilStopped(OpenReader(fifo));
      }).detach();
      break;
    case Reader::Absent: break;
  }
}

// True while a thread of this process is inside a write to the FIFO: the device's
// thread, stuck once the pipe is full.
bool StuckInWrite(const std::string& fifo) {
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream call(task.path() / "syscall");
    long number = -1;
    std::string fd;
    if (!(call >> number >> fd) || number != SYS_write) continue;
    const auto target =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(std::stol(fd, nullptr, 16)), error);
    if (!error && target == fifo) return true;
  }
  return false;
}

[[noreturn]] void Fail(int code, const char* what) {
  std::fprintf(stderr, "child: %s\n", what);
  std::_Exit(code);
}

// The child: the program on the desktop host, ended as the desktop program ends.
[[noreturn]] void RunChild(const Case& c, const std::string& fifo) {
  alarm(HangSeconds);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", fifo.c_str(), 1);
  StartReader(c.reader, fifo);
  std::string error;
  std::unique_ptr<sdl_host::SdlHost> desktop = sdl_test::OpenDummyDesktop(error, true);
  if (desktop == nullptr) Fail(80, error.c_str());
  host::RealTimeHost& rt = desktop->host();
  machine::Machine& m = machine::TheMachine();

  const auto program = [&] {
    m.screen.Set(0, 0, 14);  // the first picture: the device starts opening
    const uint64_t end = desktop->WallNs() + c.play_ms * Ms;
    while (desktop->WallNs() < end) {
      SpeakerOn(440);
      rt.Wait(40 * Ms);
      SpeakerOff();
      rt.Wait(10 * Ms);
    }
    if (c.reader == Reader::StopsAtEnd) stop_reading = true;
    if (c.reader == Reader::NeverReads || c.reader == Reader::StopsAtEnd) {
      // The game ends with the device stuck: long since, or just now.
      const uint64_t give_up = desktop->WallNs() + 3000 * Ms;
      while (!StuckInWrite(fifo)) {
        if (desktop->WallNs() > give_up) Fail(85, "the device never got stuck in a write");
        rt.Wait(2 * Ms);
      }
    }
    // The game still answers its keys.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.state = SDL_PRESSED;
    key.key.keysym.scancode = SDL_SCANCODE_RIGHT;
    SDL_PushEvent(&key);
    rt.Wait(20 * Ms);
    if (m.keyboard.LastByte() != 77) Fail(81, "a key did not reach the game");
    if (c.end == End::Quits) ExitProgram(1);
    raise(SIGTERM);
    for (;;) rt.Wait(10 * Ms);
  };
  const host::RunEnd run = host::RunProgram({nullptr, program}, rt);
  if (!run.exited) Fail(82, "the program did not end by itself");
  const bool played = bytes_read > 0;
  if ((c.reader == Reader::Drains || c.reader == Reader::Late) && !played) Fail(83, "the device never played");
  if (desktop->Close() != c.released) Fail(84, c.released ? "SDL's audio was not shut down" : "the device closed");
  sdl_host::CloseAndExit(std::move(desktop), run.exit_code);
}

class AudioDeviceDeathTest : public ::testing::TestWithParam<Case> {};

TEST_P(AudioDeviceDeathTest, ProcessEndsWithTheProgramsCode) {
  const Case& c = GetParam();
  char dir[] = "/tmp/zemk-audio-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string fifo = std::string(dir) + "/device";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const auto warning = ::testing::HasSubstr("ZEMK: no sound device, the game runs silently");
  if (c.warns) {
    EXPECT_EXIT(RunChild(c, fifo), ::testing::ExitedWithCode(c.code), warning);
  } else {
    EXPECT_EXIT(RunChild(c, fifo), ::testing::ExitedWithCode(c.code), ::testing::Not(warning));
  }
  unlink(fifo.c_str());
  rmdir(dir);
}

INSTANTIATE_TEST_SUITE_P(Cases, AudioDeviceDeathTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

}  // namespace
