// A key held on the title, on the real desktop host (SDL's dummy video driver), the
// whole game running: the title ends at the press, and the credits that follow end
// only on a key pressed after they are drawn, which a hold shorter than the
// keyboard's repeat delay never gives.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "game/startup.h"
#include "game/state.h"
#include "platform/host_common/program_runner.h"
#include "platform/host_common/realtime_host.h"
#include "platform/host_sdl/sdl_host.h"
#include "platform/machine/machine.h"
#include "tests/platform/host_sdl/dummy_desktop.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint8_t TitleBackground = 1;  // blue
constexpr uint8_t CreditsBackground = 0;
constexpr uint8_t SkillBackground = 4;  // red

// Passes every call on to the desktop host and follows the screens by their background.
class ScreenWatcher final : public machine::Host {
 public:
  explicit ScreenWatcher(host::RealTimeHost& real) : real_(real) {}

  std::atomic<bool> title_up{false};
  std::atomic<bool> stop{false};
  bool credits_up = false;
  bool skill_up = false;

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
  void Sync() override { real_.Sync(); }
  void LoopPass() override { real_.LoopPass(); }
  machine::TimeOfDay Clock() override { return real_.Clock(); }
  void Console(std::string_view line) override { real_.Console(line); }

 private:
  void Look() {
    const uint8_t bg = machine::TheMachine().screen.background;
    if (bg == TitleBackground) title_up = true;
    if (title_up && bg == CreditsBackground) credits_up = true;
    if (credits_up && bg == SkillBackground) skill_up = true;
    if (stop) throw machine::RunStopped{};
  }
  host::RealTimeHost& real_;
};

void PushSpace(bool down) {
  SDL_Event ev{};
  ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  ev.key.keysym.scancode = SDL_SCANCODE_SPACE;
  SDL_PushEvent(&ev);
}

TEST(DesktopTitle, ASpaceHeldShorterThanTheRepeatDelayLeavesTheCreditsUp) {
  std::string error;
  std::unique_ptr<sdl_host::SdlHost> desktop = sdl_test::OpenDummyDesktop(error);
  if (desktop == nullptr) GTEST_SKIP() << "no dummy video driver: " << error;
  struct Case {
    int press_ms;  // after the title is first drawn
    int hold_ms;
    bool credits_stay;
  };
  // Pressed late in the title tune's long note (360 ms into 480) and late in its
  // half-second rest; a hold past the repeat delay repeats, and the repeat is a new
  // key that ends the credits too.
  for (const Case c : {Case{2300, 300, true}, Case{3650, 350, true}, Case{300, 700, false}}) {
    SCOPED_TRACE(testing::Message() << "Space pressed at " << c.press_ms << " ms, held " << c.hold_ms << " ms");
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    host::RealTimeHost real(machine::TheMachine(), desktop->frontend());
    ScreenWatcher watcher(real);
    std::thread presser([&] {
      const auto give_up = Clock::now() + std::chrono::seconds(3);
      while (!watcher.title_up && Clock::now() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::this_thread::sleep_for(std::chrono::milliseconds(c.press_ms));
      PushSpace(true);
      std::this_thread::sleep_for(std::chrono::milliseconds(c.hold_ms));
      PushSpace(false);
      std::this_thread::sleep_for(std::chrono::milliseconds(1200));
      watcher.stop = true;
      SDL_Event wake{};
      wake.type = SDL_USEREVENT;  // the game may be asleep waiting for a key
      SDL_PushEvent(&wake);
    });
    host::RunProgram({ClearGlobalData, ZemkMain}, watcher);
    presser.join();
    EXPECT_TRUE(watcher.credits_up);
    EXPECT_EQ(watcher.skill_up, !c.credits_stay);
  }
}

}  // namespace
