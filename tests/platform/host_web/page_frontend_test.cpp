// The shared real-time host on the browser front end, running the real game on a
// page of its own (FakePage): when the page's keys reach the game, that the page
// sleeps while the game only polls, and what the canvas shows.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/play_loop.h"
#include "game/startup.h"
#include "game/state.h"
#include "platform/graph/graph.h"
#include "platform/host_common/program_runner.h"
#include "platform/host_common/realtime_host.h"
#include "platform/host_web/page_frontend.h"
#include "platform/pc/pc.h"
#include "tests/platform/host_web/fake_page.h"
#include "tests/support/field_setup.h"

namespace {

using host::UsbKey;
using web_host::PageFrontend;
using web_test::FakePage;
using web_test::Ms;

constexpr UsbKey ArrowKeys[] = {host::usb::ArrowUp, host::usb::ArrowDown, host::usb::ArrowLeft, host::usb::ArrowRight};
constexpr int RowStep[] = {-1, 1, 0, 0};
constexpr int ColStep[] = {0, 0, -1, 1};
constexpr const char* DirectionNames[] = {"Up", "Down", "Left", "Right"};

// A key's press and release on the page at wall times.
void Tap(FakePage& page, PageFrontend& front, UsbKey key, uint64_t at_ns, uint64_t held_ns = 50 * Ms) {
  page.At(at_ns, [&front, key] { front.Key({key, true}); });
  page.At(at_ns + held_ns, [&front, key] { front.Key({key, false}); });
}

struct PlayOutcome {
  int tank_row = 0, tank_col = 0, tank_x = 0, tank_y = 0;
};

// The play loop on the page, on a large-cell field laid by hand, the tank on
// `tank`; runs until the page closes. `script` sets up what the page does, from
// the wall time the field is ready.
template <typename Script>
PlayOutcome PlayOnPage(FakePage& page, const std::vector<std::pair<int, int>>& bombs, std::pair<int, int> tank,
                       Script script) {
  machine::Machine& m = machine::TheMachine();
  PageFrontend front(page, m, machine::TimeOfDay{12, 0, 0, 0});
  host::RealTimeHost live(m, front);
  try {
    host::Session session({ClearGlobalData, {}}, live);
    session.Run([&] {
      test::StartFieldWithoutIntro(0, 'N');
      test::LayBombs(bombs);
      test::PutTankOn(tank);
      script(front, page.now_ns);
      PlayLoop();
    });
  } catch (const web_test::PageClosed&) {
  }
  return {TankRow, TankCol, TankX, TankY};
}

// A press toward a bomb, at delays swept over the moments after the field is ready
// and after a slide, in all four directions: the tank explodes every time. The
// page hands its keys over only while the game sleeps, so this is the host core's
// rule met through the browser's way of delivering keys.
TEST(PageFrontend, APressTowardABombAlwaysExplodes) {
  const std::pair<int, int> centre{4, 5};
  int presses = 0;
  for (int d = 0; d < 4; ++d) {
    const std::pair<int, int> bomb{centre.first + RowStep[d], centre.second + ColStep[d]};
    for (bool after_slide : {false, true}) {
      // After a slide: the tank comes into the centre from the side away from the bomb.
      const std::pair<int, int> start =
          after_slide ? std::pair{centre.first - RowStep[d], centre.second - ColStep[d]} : centre;
      for (uint64_t delay = 0; delay <= 100 * Ms; delay += 2 * Ms) {
        FakePage page;
        page.overshoot_ns = 300'000;
        const PlayOutcome o = PlayOnPage(page, {bomb}, start, [&](PageFrontend& front, uint64_t ready) {
          uint64_t at = ready + 20 * Ms;
          if (after_slide) {
            Tap(page, front, ArrowKeys[d], at);  // the safe move into the centre
            at += 330 * Ms;
          }
          Tap(page, front, ArrowKeys[d], at + delay);
          page.close_ns = at + delay + 1500 * Ms;
        });
        ++presses;
        const std::string what = std::string(DirectionNames[d]) +
                                 (after_slide ? " after a slide" : " as a first move") + ", pressed " +
                                 std::to_string(delay / Ms) + " ms in";
        ASSERT_NE(std::pair(o.tank_row, o.tank_col), bomb) << "slid onto the bomb unharmed: " << what;
        ASSERT_EQ(std::pair(o.tank_row, o.tank_col), centre) << "the tank never reached the centre: " << what;
        // The tank slid the whole cell onto the bomb, which exploded.
        EXPECT_EQ(o.tank_x, 56 * bomb.second - 10) << what;
        EXPECT_EQ(o.tank_y, 56 * bomb.first - 42) << what;
      }
    }
  }
  EXPECT_GE(presses, 400);
}

// A held arrow keeps the tank going (the game reads the controller's last byte);
// when the page loses the keyboard, every key is released and the tank stops.
TEST(PageFrontend, FocusLossReleasesTheHeldKey) {
  FakePage page;
  const PlayOutcome o = PlayOnPage(page, {}, {7, 10}, [&](PageFrontend& front, uint64_t ready) {
    page.At(ready + 20 * Ms, [&front] { front.Key({host::usb::ArrowLeft, true}); });
    page.At(ready + 700 * Ms, [&front] { front.FocusLost(); });
    page.close_ns = ready + 3000 * Ms;
  });
  // Two or three cells in the 680 ms the key was held, not the nine a held key takes to the edge.
  EXPECT_EQ(o.tank_row, 7);
  EXPECT_GE(o.tank_col, 7);
  EXPECT_LE(o.tank_col, 8);
}

// The credits wait for a key: the page sleeps all the time, in one sleep that no
// timer ends, and the canvas shows the screen exactly, index 0 in the background color.
TEST(PageFrontend, AnIdlePageSleepsAndShowsTheScreen) {
  FakePage page;
  machine::Machine& m = machine::TheMachine();
  PageFrontend front(page, m);
  host::RealTimeHost live(m, front);
  Tap(page, front, host::usb::Space, 500 * Ms);  // from the title to the credits
  int sleeps_before = 0;
  uint64_t slept_before = 0;
  page.At(3000 * Ms, [&] {
    sleeps_before = page.sleeps;
    slept_before = page.slept_ns;
  });
  page.close_ns = 13000 * Ms;
  EXPECT_THROW(host::RunProgram({ClearGlobalData, ZemkMain}, live), web_test::PageClosed);
  const double slept = static_cast<double>(page.slept_ns - slept_before) / static_cast<double>(page.now_ns - 3000 * Ms);
  EXPECT_GT(slept, 0.999);
  EXPECT_LE(page.sleeps - sleeps_before, 1);  // one sleep, woken by nothing for 10 s
  for (int y = 0; y < machine::ScreenHeight; ++y)
    for (int x = 0; x < machine::ScreenWidth; ++x) {
      const uint32_t rgb = m.screen.Rgb(x, y);
      const uint32_t rgba = page.canvas[static_cast<size_t>(y * machine::ScreenWidth + x)];
      ASSERT_EQ(rgba, 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16) << x << "," << y;
    }
}

// Alt+Enter reaches the page's full-screen switch, never the game.
TEST(PageFrontend, AltEnterSwitchesFullScreen) {
  FakePage page;
  machine::Machine& m = machine::TheMachine();
  PageFrontend front(page, m);
  host::RealTimeHost live(m, front);
  page.At(500 * Ms, [&front] {
    front.Key({host::usb::AltLeft, true, false, false, true});
    front.Key({host::usb::Enter, true, false, false, true});
    front.Key({host::usb::Enter, false, false, false, true});
    front.Key({host::usb::AltLeft, false});
  });
  page.close_ns = 1500 * Ms;
  EXPECT_THROW(host::RunProgram({ClearGlobalData, ZemkMain}, live), web_test::PageClosed);
  EXPECT_EQ(page.fullscreen_toggles, 1);
}

}  // namespace
