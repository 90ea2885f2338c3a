// The reveal after a victory on the large board, on the real desktop host (SDL's
// dummy video driver): the frames the window is given show the bombs appearing in
// reading order on a background that flickers through many colors.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/state.h"
#include "game/victory.h"
#include "pictures/bomb.h"
#include "platform/graph/graph.h"
#include "platform/host_common/program_runner.h"
#include "platform/host_common/realtime_host.h"
#include "platform/host_sdl/sdl_host.h"
#include "platform/pc/pc.h"
#include "tests/platform/host_sdl/dummy_desktop.h"
#include "tests/support/field_setup.h"

namespace {

using Cell2 = std::pair<int, int>;

// Every other cell of the large board holds a bomb, in reading order.
std::vector<Cell2> Bombs() {
  std::vector<Cell2> bombs;
  for (int row = 1; row <= 7; ++row)
    for (int col = 1; col <= 10; ++col)
      if ((row + col) % 2 == 1) bombs.emplace_back(row, col);
  return bombs;
}

// Passes everything on to the SDL window, notes what every frame it is given shows,
// and answers each message the game holds with Space once the window has stood
// still for a while.
class WatchingFrontend final : public host::Frontend {
 public:
  explicit WatchingFrontend(host::Frontend& window) : window_(window) {}

  struct Frame {
    uint8_t background;
    std::vector<bool> bombs;  // shown, by the order of Bombs()
  };
  std::vector<Frame> frames;

  uint64_t NowNs() override { return window_.NowNs(); }
  void PumpEvents(host::InputSink& sink) override {
    window_.PumpEvents(sink);
    const uint64_t now = NowNs();
    if (pressed_ && now >= pressed_at_ + 50'000'000) {
      sink.Key({host::usb::Space, false, false, false, false});
      pressed_ = false;
    }
    if (!pressed_ && now >= last_present_ + 400'000'000 && now >= pressed_at_ + 400'000'000) {
      sink.Key({host::usb::Space, true, false, false, false});
      pressed_ = true;
      pressed_at_ = now;
    }
  }
  void WaitEvents(uint64_t deadline_ns) override {
    // Wakes for the key it is to press.
    window_.WaitEvents(std::min(deadline_ns, NowNs() + 10'000'000));
  }
  void SleepUntil(uint64_t deadline_ns) override { window_.SleepUntil(deadline_ns); }
  void Present(const machine::FrameBuffer& screen) override {
    window_.Present(screen);
    last_present_ = NowNs();
    Frame f{screen.background, {}};
    for (Cell2 c : Bombs()) {
      const ScreenPoint p = BombCentreInCell(0, c.first, c.second);
      f.bombs.push_back(screen.At(p.x, p.y) == DarkGray);
    }
    frames.push_back(std::move(f));
  }
  bool NeedsRedraw() override { return window_.NeedsRedraw(); }
  uint64_t FrameNs() override { return window_.FrameNs(); }
  void ToggleFullscreen() override { window_.ToggleFullscreen(); }
  machine::TimeOfDay LocalTime() override { return window_.LocalTime(); }
  void Console(std::string_view line) override { window_.Console(line); }

 private:
  host::Frontend& window_;
  uint64_t last_present_ = 0;
  uint64_t pressed_at_ = 0;
  bool pressed_ = false;
};

// A large-board field with the bombs laid by hand, the tank on the exit, and the victory.
void WinOnTheLargeBoard() {
  test::StartFieldWithoutIntro(0, 'N');
  test::LayBombs(Bombs());
  PrizeShown = true;
  SetTextStyle(DefaultFont, 0, 2);
  RandomSeed = 20261224;
  Victory();
}

TEST(RevealOnTheDesktop, BombsAppearInOrderWhileTheBackgroundFlickers) {
  std::string error;
  std::unique_ptr<sdl_host::SdlHost> desktop = sdl_test::OpenDummyDesktop(error);
  if (desktop == nullptr) GTEST_SKIP() << "no dummy video driver: " << error;
  WatchingFrontend watching(desktop->frontend());
  host::RealTimeHost real(machine::TheMachine(), watching);
  const host::RunEnd end = host::RunProgram({ClearGlobalData, WinOnTheLargeBoard}, real);
  ASSERT_FALSE(end.exited) << "the victory ended the program";

  const size_t all = Bombs().size();
  std::set<uint8_t> backgrounds;
  size_t during = 0, shown_before = 0;
  for (const WatchingFrontend::Frame& f : watching.frames) {
    size_t shown = 0;
    while (shown < all && f.bombs[shown]) ++shown;
    for (size_t j = shown; j < all; ++j) ASSERT_FALSE(f.bombs[j]) << "bomb " << j << " before bomb " << shown;
    if (shown == 0 || shown == all) continue;
    EXPECT_GE(shown, shown_before) << "a bomb went away again";
    shown_before = shown;
    ++during;
    backgrounds.insert(f.background);
  }
  EXPECT_GE(during, 10u) << "frames shown while the bombs appear";
  EXPECT_GE(backgrounds.size(), 10u) << "background colors seen while the bombs appear";
  ASSERT_FALSE(watching.frames.empty());
}

}  // namespace
