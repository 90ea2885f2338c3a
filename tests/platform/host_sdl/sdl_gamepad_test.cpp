// Game pads on the desktop host (SDL's dummy video driver, SDL's virtual joystick
// as the pad): each control reaches the keyboard controller as its key, a pad
// that goes lets go of what it held, a joystick with no game controller map is
// left alone, a pad left alone is not read while the game
// idles, and in the game a pad drives the tank and an unplug stops it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game/play_loop.h"
#include "game/state.h"
#include "platform/graph/graph.h"
#include "platform/host_common/program_runner.h"
#include "platform/host_common/realtime_host.h"
#include "platform/host_sdl/sdl_host.h"
#include "platform/machine/machine.h"
#include "tests/platform/host_sdl/dummy_desktop.h"
#include "tests/platform/host_sdl/virtual_pad.h"
#include "tests/support/field_setup.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint64_t Ms = 1'000'000;
constexpr machine::KeyCode Left{75, true};
constexpr int StartCol = 10;  // the tank's column on the large board, in its bottom row

class SdlGamepadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dummy driver's window never has the keyboard focus, without which SDL drops a pad's presses.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    std::string error;
    desktop_ = sdl_test::OpenDummyDesktop(error);
    if (desktop_ == nullptr) GTEST_SKIP() << "no dummy video driver: " << error;
  }
  void TearDown() override { desktop_.reset(); }
  static machine::Machine& M() { return machine::TheMachine(); }
  // Lets every pad event reach the machine (key events are spaced a little apart).
  void Settle() { desktop_->host().Wait(20 * Ms); }

  std::unique_ptr<sdl_host::SdlHost> desktop_;
};

TEST_F(SdlGamepadTest, EachControlReachesTheKeyboardAsItsKey) {
  struct Case {
    const char* name;
    int button;  // an SDL controller button, or -1 for the axis below
    SDL_GameControllerAxis axis;
    int16_t value;
    machine::KeyCode key;
    int16_t rest = 0;     // the axis let go
    int release_ms = 20;  // how long the release may take to come
  };
  const Case cases[] = {
      {"d-pad up", SDL_CONTROLLER_BUTTON_DPAD_UP, {}, 0, {72, true}},
      {"d-pad down", SDL_CONTROLLER_BUTTON_DPAD_DOWN, {}, 0, {80, true}},
      {"d-pad left", SDL_CONTROLLER_BUTTON_DPAD_LEFT, {}, 0, {75, true}},
      {"d-pad right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {}, 0, {77, true}},
      {"stick up", -1, SDL_CONTROLLER_AXIS_LEFTY, -32768, {72, true}},
      {"stick down", -1, SDL_CONTROLLER_AXIS_LEFTY, 30000, {80, true}},
      {"stick left", -1, SDL_CONTROLLER_AXIS_LEFTX, -20000, {75, true}},
      {"stick right", -1, SDL_CONTROLLER_AXIS_LEFTX, 32767, {77, true}},
      {"A", SDL_CONTROLLER_BUTTON_A, {}, 0, {28, false}},
      {"B", SDL_CONTROLLER_BUTTON_B, {}, 0, {1, false}},
      {"X", SDL_CONTROLLER_BUTTON_X, {}, 0, {49, false}},
      {"Y", SDL_CONTROLLER_BUTTON_Y, {}, 0, {21, false}},
      {"left shoulder", SDL_CONTROLLER_BUTTON_LEFTSHOULDER, {}, 0, {2, false}},
      {"right shoulder", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, {}, 0, {3, false}},
      // A virtual pad's triggers span the whole axis, as some pads' do.
      {"left trigger", -1, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 20000, {4, false}, -32768},
      {"right trigger", -1, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, {5, false}, -32768},
      {"Start", SDL_CONTROLLER_BUTTON_START, {}, 0, {28, false}},
      {"Back", SDL_CONTROLLER_BUTTON_BACK, {}, 0, {1, false}},
      {"left stick press", SDL_CONTROLLER_BUTTON_LEFTSTICK, {}, 0, {57, false}},
      // SDL holds the guide button's release back a quarter of a second, so that a tap counts.
      {"guide", SDL_CONTROLLER_BUTTON_GUIDE, {}, 0, {57, false}, 0, 400},
      {"paddle", SDL_CONTROLLER_BUTTON_PADDLE1, {}, 0, {57, false}},
  };
  sdl_test::VirtualPad pad;
  ASSERT_TRUE(pad.Plugged()) << SDL_GetError();
  host::Session session(host::Program{}, desktop_->host());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.button >= 0)
      pad.Button(static_cast<SDL_GameControllerButton>(c.button), true);
    else
      pad.Axis(c.axis, c.value);
    Settle();
    EXPECT_TRUE(M().keyboard.IsDown(c.key));
    EXPECT_EQ(M().keyboard.LastByte(), c.key.make);
    if (c.button >= 0)
      pad.Button(static_cast<SDL_GameControllerButton>(c.button), false);
    else
      pad.Axis(c.axis, c.rest);
    desktop_->host().Wait(c.release_ms * Ms);
    EXPECT_FALSE(M().keyboard.IsDown(c.key));
    EXPECT_EQ(M().keyboard.LastByte(), c.key.make | 0x80);
  }
}

TEST_F(SdlGamepadTest, APadUnpluggedLetsGoOfWhatItHeld) {
  host::Session session(host::Program{}, desktop_->host());
  sdl_test::VirtualPad pad;  // plugged in while the host runs
  ASSERT_TRUE(pad.Plugged()) << SDL_GetError();
  pad.Button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
  Settle();
  ASSERT_TRUE(M().keyboard.IsDown({72, true}));
  ASSERT_TRUE(M().keyboard.IsDown(Left));
  pad.Unplug();
  Settle();
  EXPECT_FALSE(M().keyboard.IsDown({72, true}));
  EXPECT_FALSE(M().keyboard.IsDown(Left));
  // A new pad works at once.
  sdl_test::VirtualPad again;
  again.Button(SDL_CONTROLLER_BUTTON_Y, true);
  Settle();
  EXPECT_TRUE(M().keyboard.IsDown({21, false}));
}

TEST_F(SdlGamepadTest, AJoystickSdlCannotMapIsLeftAlone) {
  host::Session session(host::Program{}, desktop_->host());
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 8, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  ASSERT_FALSE(SDL_IsGameController(index));
  SDL_Joystick* stick = SDL_JoystickOpen(index);
  ASSERT_NE(stick, nullptr) << SDL_GetError();
  Settle();
  const uint64_t events = M().keyboard.Events();
  for (int b = 0; b < 8; ++b) SDL_JoystickSetVirtualButton(stick, b, SDL_PRESSED);
  SDL_JoystickSetVirtualAxis(stick, 0, -32768);
  SDL_JoystickSetVirtualAxis(stick, 1, -32768);
  SDL_Event wake{};
  wake.type = SDL_USEREVENT;
  SDL_PushEvent(&wake);
  Settle();
  EXPECT_EQ(M().keyboard.Events(), events);
  SDL_JoystickClose(stick);
  SDL_JoystickDetachVirtual(index);
  Settle();
  EXPECT_EQ(M().keyboard.Events(), events);
}

// SDL's own event wait reads every pad each millisecond while one is plugged in; the
// host reads them only when it wakes, and a game waiting for a key does not wake.
TEST_F(SdlGamepadTest, AnIdleGameDoesNotReadAPadLeftAlone) {
  sdl_test::VirtualPad pad;
  ASSERT_TRUE(pad.Plugged()) << SDL_GetError();
  host::Session session(host::Program{}, desktop_->host());
  Settle();
  const int reads_before = pad.reads;
  std::thread closer([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
  try {
    // As the game's keyboard look does: a port read, then the look.
    for (;;) {
      M().Advance(machine::IoAccessNs);
      desktop_->host().OnPoll(0);
    }
  } catch (const machine::ProgramExit&) {
  }
  closer.join();
  EXPECT_LT(pad.reads - reads_before, 20) << "the pad was read while the game only waited for a key";
}

// Passes every call on to the desktop host and follows the tank and the keyboard.
class Watcher final : public machine::Host {
 public:
  explicit Watcher(host::RealTimeHost& real) : real_(real) {}

  std::atomic<bool> field_ready{false};
  std::atomic<int> tank_col{-1};
  std::vector<int> bytes;  // each change of the keyboard's last byte

  void Begin() override { real_.Begin(); }
  void End() override { real_.End(); }
  void OnPoll(uint64_t site) override {
    real_.OnPoll(site);
    Look();
  }
  void Wait(uint64_t ns) override {
    real_.Wait(ns);
    Look();
  }
  void OnDue() override { real_.OnDue(); }
  machine::TimeOfDay Clock() override { return real_.Clock(); }
  void Console(std::string_view line) override { real_.Console(line); }
  void LoopPass() override {
    real_.LoopPass();
    field_ready = true;
    Look();
  }

 private:
  void Look() {
    tank_col = TankCol;
    const int byte = machine::TheMachine().keyboard.LastByte();
    if (bytes.empty() || bytes.back() != byte) bytes.push_back(byte);
  }
  host::RealTimeHost& real_;
};

// Waits for the test to hold, at most two seconds.
template <typename Test>
bool Await(Test test) {
  const auto give_up = Clock::now() + std::chrono::seconds(2);
  while (!test() && Clock::now() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return test();
}

TEST_F(SdlGamepadTest, TheStickDrivesTheTankAndAnUnplugWhileHeldStopsIt) {
  sdl_test::VirtualPad pad;
  ASSERT_TRUE(pad.Plugged()) << SDL_GetError();
  host::RealTimeHost real(machine::TheMachine(), desktop_->frontend());
  Watcher watcher(real);
  int moved_before_unplug = -1, col_at_unplug = -1, col_after_slide = -1, col_later = -1;
  std::thread player([&] {
    if (Await([&] { return watcher.field_ready.load(); })) {
      pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);  // held: the keyboard repeats it
      Await([&] { return watcher.tank_col <= StartCol - 3; });
      col_at_unplug = watcher.tank_col;
      moved_before_unplug = StartCol - col_at_unplug;
      pad.Unplug();
      std::this_thread::sleep_for(std::chrono::milliseconds(500));  // a slide under way (280 ms) ends
      col_after_slide = watcher.tank_col;
      std::this_thread::sleep_for(std::chrono::milliseconds(700));  // past the repeat delay
      col_later = watcher.tank_col;
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
  host::RunProgram({ClearGlobalData,
                    [] {
                      test::StartFieldWithoutIntro(0, 'N');
                      test::LayBombs({});
                      test::PutTankOn({7, StartCol});
                      PlayLoop();
                    }},
                   watcher);
  player.join();
  EXPECT_GE(moved_before_unplug, 3) << "the held stick moved the tank only " << moved_before_unplug << " cells";
  EXPECT_LE(col_at_unplug - col_after_slide, 1) << "the tank went on after the pad was unplugged";
  EXPECT_EQ(col_later, col_after_slide) << "the tank went on after the pad was unplugged";
  EXPECT_FALSE(machine::TheMachine().keyboard.IsDown(Left));
  ASSERT_FALSE(watcher.bytes.empty());
  EXPECT_EQ(watcher.bytes.back(), Left.make | 0x80) << "the keyboard saw no break code";
}

}  // namespace
