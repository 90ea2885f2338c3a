// The desktop host in process, on SDL's dummy video driver: events pushed into
// SDL's queue, the window surface read back.
#include "platform/host_sdl/sdl_host.h"
#include "tests/platform/host_sdl/dummy_desktop.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/host_common/program_runner.h"
#include "platform/host_common/screen_blit.h"
#include "platform/machine/machine.h"
#include "platform/pc/pc.h"

namespace {

constexpr uint64_t Ms = 1'000'000;

class SdlHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    host_ = sdl_test::OpenDummyDesktop(error);
    if (host_ == nullptr) GTEST_SKIP() << "no dummy video driver: " << error;
    session_ = std::make_unique<host::Session>(host::Program{}, host_->host());
  }
  void TearDown() override {
    session_.reset();
    host_.reset();
  }
  static machine::Machine& M() { return machine::TheMachine(); }

  static void PushKey(SDL_Scancode code, bool down, uint16_t mods = 0, bool repeat = false) {
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.key.repeat = repeat ? 1 : 0;
    ev.key.keysym.scancode = code;
    ev.key.keysym.mod = mods;
    ASSERT_EQ(SDL_PushEvent(&ev), 1);
  }
  static void PushWindowEvent(Uint8 event) {
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.event = event;
    ASSERT_EQ(SDL_PushEvent(&ev), 1);
  }
  // Lets every pushed event reach the machine (key events are spaced a little apart).
  void Settle() { host_->host().Wait(20 * Ms); }

  uint32_t WindowPixel(int x, int y) {
    SDL_Surface* s = SDL_GetWindowSurface(host_->Window());
    EXPECT_NE(s, nullptr);
    EXPECT_EQ(s->format->BytesPerPixel, 4);
    const auto* row = static_cast<const uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch;
    uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
    Uint8 r, g, b;
    SDL_GetRGB(p, s->format, &r, &g, &b);
    return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
  }

  std::unique_ptr<sdl_host::SdlHost> host_;
  std::unique_ptr<host::Session> session_;
};

TEST_F(SdlHostTest, KeyEventsReachTheKeyboardControllerOneAfterAnother) {
  PushKey(SDL_SCANCODE_RIGHT, true);
  Settle();
  EXPECT_EQ(M().keyboard.LastByte(), 77);
  // A release and a tap reported together: a game polling the port sees each byte in turn.
  PushKey(SDL_SCANCODE_RIGHT, false);
  PushKey(SDL_SCANCODE_Y, true);
  PushKey(SDL_SCANCODE_Y, false);
  std::vector<int> seen{M().keyboard.LastByte()};
  const uint64_t give_up = host_->WallNs() + 200 * Ms;
  while (host_->WallNs() < give_up && seen.back() != 21 + 128) {
    host_->host().OnPoll(0);
    const int byte = M().keyboard.LastByte();
    if (seen.back() != byte) seen.push_back(byte);
  }
  EXPECT_EQ(seen, (std::vector<int>{77, 77 + 128, 21, 21 + 128}));
}

TEST_F(SdlHostTest, AltEnterNeverReachesTheGame) {
  PushKey(SDL_SCANCODE_LALT, true, KMOD_LALT);
  Settle();
  const uint64_t events = M().keyboard.Events();
  PushKey(SDL_SCANCODE_RETURN, true, KMOD_LALT);
  PushKey(SDL_SCANCODE_RETURN, true, KMOD_LALT, true);
  PushKey(SDL_SCANCODE_RETURN, false, KMOD_LALT);
  Settle();
  EXPECT_EQ(M().keyboard.Events(), events);
  EXPECT_EQ(M().keyboard.LastByte(), 56);
  const Uint32 fullscreen = SDL_WINDOW_FULLSCREEN_DESKTOP;
  EXPECT_EQ(SDL_GetWindowFlags(host_->Window()) & fullscreen, fullscreen);
  // The second Alt+Enter goes back to the window.
  PushKey(SDL_SCANCODE_RETURN, true, KMOD_LALT);
  PushKey(SDL_SCANCODE_RETURN, false, KMOD_LALT);
  Settle();
  EXPECT_EQ(SDL_GetWindowFlags(host_->Window()) & SDL_WINDOW_FULLSCREEN, 0u);
  EXPECT_EQ(M().keyboard.Events(), events);
}

TEST_F(SdlHostTest, CtrlPauseIsCtrlBreak) {
  PushKey(SDL_SCANCODE_LCTRL, true, KMOD_LCTRL);
  PushKey(SDL_SCANCODE_PAUSE, true, KMOD_LCTRL);
  PushKey(SDL_SCANCODE_PAUSE, false, KMOD_LCTRL);
  Settle();
  EXPECT_TRUE(M().keyboard.BreakPending());
}

TEST_F(SdlHostTest, LosingTheKeyboardReleasesEveryKey) {
  PushKey(SDL_SCANCODE_LEFT, true);
  Settle();
  ASSERT_TRUE(M().keyboard.IsDown({75, true}));
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  Settle();
  EXPECT_FALSE(M().keyboard.IsDown({75, true}));
}

TEST_F(SdlHostTest, ClosingTheWindowEndsTheProgramWithCode255) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // From a poll...
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(2));  // past the service interval
  try {
    host_->host().OnPoll(0);
    FAIL() << "no exit";
  } catch (const machine::ProgramExit& e) {
    EXPECT_EQ(e.code, 255);
  }
  // ...and again from any later wait.
  try {
    host_->host().Wait(5 * Ms);
    FAIL() << "no exit";
  } catch (const machine::ProgramExit& e) {
    EXPECT_EQ(e.code, 255);
  }
}

TEST_F(SdlHostTest, MachineTimeFollowsTheWallClockAndNeverGoesBack) {
  const uint64_t before = M().Now();
  host_->host().Wait(3 * Ms);
  EXPECT_GE(M().Now(), before + 3 * Ms);
  // A sound event is stamped with the machine time it happens at, which the
  // computing time before it (a long drawing, without any port access) does not
  // move: the wait after it absorbs that. An FM register write...
  struct Stamps : machine::SoundSink {
    void Push(const machine::SoundEvent& e) override { times.push_back(e.time_ns); }
    std::vector<uint64_t> times;
  } stamps;
  M().AttachSound(&stamps);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const uint64_t machine_before = M().Now();
  M().PortOut(0x388, 0xB8);
  M().PortOut(0x389, 0x20);
  // ...and a speaker change.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  SpeakerOn(440);
  SpeakerOff();
  M().AttachSound(nullptr);
  ASSERT_EQ(stamps.times.size(), 3u);
  EXPECT_EQ(stamps.times[0], machine_before + machine::IoAccessNs);
  EXPECT_EQ(stamps.times[1], stamps.times[0] + machine::IoAccessNs);
  EXPECT_EQ(stamps.times[2], stamps.times[1]);
  // Time the machine spent on its own (port costs) is not taken back.
  const uint64_t ahead = host_->WallNs() + 50 * Ms;
  M().AdvanceTo(ahead);
  host_->host().OnPoll(0);
  EXPECT_GE(M().Now(), ahead);
  host_->host().Wait(1 * Ms);
  EXPECT_GE(M().Now(), ahead + 1 * Ms);
}

TEST_F(SdlHostTest, WindowShowsTheScreenScaledAndLetterboxed) {
  M().screen.SetBackground(4);
  M().screen.Set(0, 0, 14);
  M().screen.Set(639, 479, 9);
  SDL_SetWindowSize(host_->Window(), 1400, 1000);
  PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED);
  Settle();
  const host::Viewport vp = host::FitScreen(1400, 1000);
  ASSERT_EQ(vp.scale, 2);
  EXPECT_EQ(WindowPixel(vp.x, vp.y), 0xFFFF55u);
  EXPECT_EQ(WindowPixel(vp.x + 1, vp.y + 1), 0xFFFF55u);
  EXPECT_EQ(WindowPixel(vp.x + 2, vp.y), 0xAA0000u);  // index 0 in the background color
  EXPECT_EQ(WindowPixel(vp.x + 1279, vp.y + 959), 0x5555FFu);
  EXPECT_EQ(WindowPixel(vp.x - 1, vp.y), 0u);  // letterbox
  EXPECT_EQ(WindowPixel(700, vp.y - 1), 0u);
  EXPECT_EQ(WindowPixel(1399, 999), 0u);

  // A new background recolors every index-0 pixel at the next frame.
  M().screen.SetBackground(1);
  Settle();
  EXPECT_EQ(WindowPixel(vp.x + 2, vp.y), 0x0000AAu);
  EXPECT_EQ(WindowPixel(vp.x, vp.y), 0xFFFF55u);
}

TEST_F(SdlHostTest, ClockGivesTheTimeOfDay) {
  machine::TimeOfDay t = host_->host().Clock();
  EXPECT_GE(t.hour, 0);
  EXPECT_LT(t.hour, 24);
  EXPECT_LT(t.minute, 60);
  EXPECT_LT(t.second, 61);
  EXPECT_GE(t.hundredths, 0);
  EXPECT_LT(t.hundredths, 100);
}

}  // namespace
