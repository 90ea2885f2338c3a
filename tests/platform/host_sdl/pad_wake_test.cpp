// The watch on the pads' device files, with a named pipe standing in for a pad's
// device file: a file that stirs wakes SDL's event wait once, what it said is read
// away so that it stays quiet until it stirs again, a file that goes is dropped
// rather than waking the wait without end, and a pad forgotten wakes nothing.
#include "platform/host_sdl/pad_wake.h"

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

class PadWakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    char dir_template[] = "/tmp/zemk-pad-wake-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    dir_ = dir_template;
  }
  void TearDown() override {
    for (int i = 0; i < fifos_; ++i) unlink(Fifo(i).c_str());
    rmdir(dir_.c_str());
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
  }
  std::string Fifo(int i) const { return dir_ + "/pad" + std::to_string(i); }
  // A new device file, and its writing end.
  std::string MakeFifo() {
    const std::string path = Fifo(fifos_++);
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    return path;
  }
  static int OpenWriter(const std::string& path) { return open(path.c_str(), O_WRONLY | O_NONBLOCK); }
  // The wakes SDL's queue got within `ms`.
  static int WakesWithin(int ms) {
    int wakes = 0;
    const Uint32 end = SDL_GetTicks() + static_cast<Uint32>(ms);
    SDL_Event ev;
    while (!SDL_TICKS_PASSED(SDL_GetTicks(), end)) {
      if (SDL_WaitEventTimeout(&ev, 5) != 0 && ev.type == SDL_USEREVENT) ++wakes;
    }
    return wakes;
  }
  static void Say(int fd) { ASSERT_EQ(write(fd, "x", 1), 1); }

  std::string dir_;
  int fifos_ = 0;
};

TEST_F(PadWakeTest, AStirringFileWakesTheWaitOnceAndAGoneOneIsDropped) {
  sdl_host::PadWake wake;
  const std::string path = MakeFifo();
  ASSERT_TRUE(wake.Watch(1, path.c_str()));
  const int writer = OpenWriter(path);
  ASSERT_GE(writer, 0);
  EXPECT_EQ(WakesWithin(100), 0);
  Say(writer);
  EXPECT_EQ(WakesWithin(200), 1);
  Say(writer);
  Say(writer);
  EXPECT_GE(WakesWithin(200), 1);
  EXPECT_EQ(WakesWithin(100), 0) << "a file read away wakes no more";
  close(writer);  // the device goes
  EXPECT_LE(WakesWithin(200), 1) << "a file that is gone keeps waking the wait";
  EXPECT_EQ(WakesWithin(100), 0);
}

TEST_F(PadWakeTest, AForgottenPadWakesNothing) {
  sdl_host::PadWake wake;
  const std::string path = MakeFifo();
  ASSERT_TRUE(wake.Watch(2, path.c_str()));
  const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);  // another reader, as SDL is
  const int writer = OpenWriter(path);
  ASSERT_GE(writer, 0);
  wake.Forget(2);
  WakesWithin(50);
  Say(writer);
  EXPECT_EQ(WakesWithin(150), 0);
  close(writer);
  close(reader);
}

TEST_F(PadWakeTest, APadWithNoFileToWatchMustBePolled) {
  sdl_host::PadWake wake;
  EXPECT_FALSE(wake.Watch(3, nullptr));
  EXPECT_FALSE(wake.Watch(3, ""));
  EXPECT_FALSE(wake.Watch(3, (dir_ + "/none").c_str()));
}

}  // namespace
