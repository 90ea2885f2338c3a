// Presses toward a bomb laid by hand, on the real desktop host (SDL's dummy video
// driver), from a second thread at swept moments: right after the field is ready,
// and right after a first, safe slide. Every press must end in the explosion; a
// press that reached the game between a direction's bomb test and its move test
// would slide the tank onto the bomb without one.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "game/play_loop.h"
#include "game/state.h"
#include "platform/graph/graph.h"
#include "platform/host_common/program_runner.h"
#include "platform/host_common/realtime_host.h"
#include "platform/host_sdl/sdl_host.h"
#include "platform/pc/pc.h"
#include "tests/platform/host_sdl/dummy_desktop.h"
#include "tests/support/field_setup.h"

namespace {

using Clock = std::chrono::steady_clock;

enum class Dir { Up, Down, Left, Right };

SDL_Scancode KeyOf(Dir d) {
  switch (d) {
    case Dir::Up: return SDL_SCANCODE_UP;
    case Dir::Down: return SDL_SCANCODE_DOWN;
    case Dir::Left: return SDL_SCANCODE_LEFT;
    case Dir::Right: return SDL_SCANCODE_RIGHT;
  }
  return SDL_SCANCODE_UNKNOWN;
}

std::pair<int, int> Step(std::pair<int, int> cell, Dir d) {
  switch (d) {
    case Dir::Up: return {cell.first - 1, cell.second};
    case Dir::Down: return {cell.first + 1, cell.second};
    case Dir::Left: return {cell.first, cell.second - 1};
    case Dir::Right: return {cell.first, cell.second + 1};
  }
  return cell;
}

struct Scenario {
  const char* name;
  std::pair<int, int> start;  // the tank's cell on the large board
  std::optional<Dir> first;   // a safe slide before the press toward the bomb
  Dir toward;
  friend void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }
};

// Beside the start cell, beside a cell in the middle, and beside the cell a first move reaches.
const Scenario Scenarios[] = {
    {"UpFromTheStart", {7, 10}, std::nullopt, Dir::Up},
    {"LeftFromTheStart", {7, 10}, std::nullopt, Dir::Left},
    {"DownFromTheMiddle", {3, 5}, std::nullopt, Dir::Down},
    {"RightFromTheMiddle", {3, 5}, std::nullopt, Dir::Right},
    {"UpAfterUp", {7, 10}, Dir::Up, Dir::Up},
    {"LeftAfterUp", {7, 10}, Dir::Up, Dir::Left},
    {"DownAfterLeft", {3, 5}, Dir::Left, Dir::Down},
    {"RightAfterUp", {3, 5}, Dir::Up, Dir::Right},
};

enum class Result { None, Exploded, SilentSlide, Stuck };

// Passes every call on to the desktop host and watches the game between them: the
// first slide's end, and what became of the press toward the bomb.
class Watcher final : public machine::Host {
 public:
  Watcher(host::RealTimeHost& real, std::pair<int, int> moved_to, std::pair<int, int> bomb)
      : real_(real), moved_to_(moved_to), bomb_(bomb) {}

  std::atomic<bool> field_ready{false};
  std::atomic<bool> first_slide_done{false};
  Result result = Result::None;

  void Begin() override { real_.Begin(); }
  void End() override { real_.End(); }
  void OnPoll(uint64_t site) override { real_.OnPoll(site); }
  void Wait(uint64_t ns) override {
    Look();
    real_.Wait(ns);
  }
  void OnDue() override { real_.OnDue(); }
  machine::TimeOfDay Clock() override { return real_.Clock(); }
  void Console(std::string_view line) override { real_.Console(line); }
  void LoopPass() override {
    real_.LoopPass();
    field_ready = true;
    if (TankRow == moved_to_.first && TankCol == moved_to_.second) first_slide_done = true;
    Look();
  }
  void Stop(Result r) {
    result = r;
    throw machine::RunStopped{};
  }

 private:
  void Look() {
    if (!field_ready) return;  // the board is laid by hand just before the play loop
    if (TankRow == bomb_.first && TankCol == bomb_.second) Stop(Result::SilentSlide);
    // The bomb step clears the bomb's cell and explodes, leaving the tank's cell as it was.
    if (Cell(bomb_.first, bomb_.second) != CellBomb) Stop(Result::Exploded);
  }

  host::RealTimeHost& real_;
  std::pair<int, int> moved_to_;
  std::pair<int, int> bomb_;
};

void PushKey(SDL_Scancode code, bool down) {
  SDL_Event ev{};
  ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  ev.key.keysym.scancode = code;
  SDL_PushEvent(&ev);
}

// Waits for the flag, at most two seconds.
bool Await(const std::atomic<bool>& flag) {
  const auto give_up = Clock::now() + std::chrono::seconds(2);
  while (!flag && Clock::now() < give_up) std::this_thread::sleep_for(std::chrono::microseconds(200));
  return flag;
}

// The start of every field, the intro left out, with the board laid by hand.
void PlayOn(std::pair<int, int> start, std::pair<int, int> bomb) {
  test::StartFieldWithoutIntro(0, 'N');
  test::LayBombs({bomb});
  test::PutTankOn(start);
  PlayLoop();
}

class BombSweepTest : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    std::string error;
    desktop_ = sdl_test::OpenDummyDesktop(error);
    if (desktop_ == nullptr) GTEST_SKIP() << "no dummy video driver: " << error;
  }

  // One press toward the bomb, `delay` after the field is ready or the first slide has ended.
  Result Trial(const Scenario& s, std::chrono::microseconds delay) {
    const std::pair<int, int> moved_to = s.first ? Step(s.start, *s.first) : s.start;
    const std::pair<int, int> bomb = Step(moved_to, s.toward);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    host::RealTimeHost real(machine::TheMachine(), desktop_->frontend());
    Watcher watcher(real, moved_to, bomb);
    std::thread presser([&] {
      if (!Await(watcher.field_ready)) return;
      if (s.first) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        PushKey(KeyOf(*s.first), true);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        PushKey(KeyOf(*s.first), false);
        if (!Await(watcher.first_slide_done)) return;
      }
      std::this_thread::sleep_for(delay);
      PushKey(KeyOf(s.toward), true);
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      PushKey(KeyOf(s.toward), false);
    });
    // The game gets a second after the press; a press that did nothing ends it then.
    std::atomic<bool> done{false};
    std::thread timeout([&] {
      const auto give_up = Clock::now() + std::chrono::seconds(3);
      while (!done && Clock::now() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (!done) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
      }
    });
    host::RunProgram({ClearGlobalData, [&] { PlayOn(s.start, bomb); }}, watcher);
    done = true;
    presser.join();
    timeout.join();
    return watcher.result == Result::None ? Result::Stuck : watcher.result;
  }

  std::unique_ptr<sdl_host::SdlHost> desktop_;
};

TEST_P(BombSweepTest, EveryPressTowardTheBombExplodes) {
  const Scenario& s = GetParam();
  int exploded = 0;
  // 50 moments from 0 to about 100 ms, 2 ms apart with a changing sub-millisecond
  // offset: the passes that still run after the field or the slide, and the sleep
  // that follows them.
  for (int i = 0; i < 50; ++i) {
    const auto delay = std::chrono::microseconds(i * 2000 + (i * 373) % 1000);
    const Result r = Trial(s, delay);
    EXPECT_NE(r, Result::SilentSlide) << "press " << delay.count() << " us after: the tank slid onto the bomb";
    EXPECT_NE(r, Result::Stuck) << "press " << delay.count() << " us after: nothing happened";
    exploded += r == Result::Exploded;
  }
  EXPECT_EQ(exploded, 50);
}

INSTANTIATE_TEST_SUITE_P(SdlHost, BombSweepTest, ::testing::ValuesIn(Scenarios),
                         [](const ::testing::TestParamInfo<Scenario>& p) { return std::string(p.param.name); });

}  // namespace
