// A key script played in the page: the same run as zemk-replay's, shown at the pace
// of the wall clock, and the player's keys taking over once the script has ended.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "game/startup.h"
#include "game/state.h"
#include "platform/host_common/paced_replay.h"
#include "platform/host_common/program_runner.h"
#include "platform/host_common/realtime_host.h"
#include "platform/host_scripted/scripted_host.h"
#include "platform/host_web/page_frontend.h"
#include "platform/host_web/page_options.h"
#include "platform/host_web/quiet_stretches.h"
#include "tests/platform/host_web/fake_page.h"
#include "tools/zemk-replay/replay.h"

namespace {

using web_test::FakePage;
using web_test::Ms;

constexpr machine::TimeOfDay Noon{12, 0, 0, 0};

struct Result {
  machine::FrameBuffer screen;
  std::string state;
};

// zemk-replay's run, in-process: the screen and state where it stopped.
Result Replay(const std::string& keys, uint64_t until_ms) {
  replay::Options options;
  options.keys_text = keys;
  options.clock = Noon;
  options.until_ms = until_ms;
  std::istringstream in;
  std::ostringstream out, err;
  EXPECT_EQ(replay::Run(options, in, out, err).status, 0) << err.str();
  return {machine::TheMachine().screen, replay::StateJson()};
}

// The page's run of ?clock=12:00:00.00&keys=...(&until=...).
Result Page(FakePage& page, const std::string& keys, std::optional<uint64_t> until_ms,
            const std::function<void(web_host::PageFrontend&)>& player = {},
            const std::function<void(host::PacedReplayHost&)>& viewer = {}) {
  web_host::PageOptions options;
  options.clock = Noon;
  options.keys = scripted::ParseKeyScript(keys);
  options.until_ms = until_ms;
  machine::Machine& m = machine::TheMachine();
  scripted::ScriptedHost::Options script_options;
  script_options.clock = Noon;
  script_options.keys = *options.keys;
  if (until_ms) script_options.until_ns = *until_ms * Ms;
  scripted::ScriptedHost script(m, script_options);
  web_host::PageFrontend front(page, m, Noon);
  host::RealTimeHost live(m, front);
  host::PacedReplayHost paced(m, script, live, front, options.HandoverNs());
  paced.SetQuietStretches(web_host::QuietStretches(*options.keys));
  if (player) player(front);
  if (viewer) viewer(paced);
  try {
    host::RunProgram({ClearGlobalData, ZemkMain}, paced);
  } catch (const web_test::PageClosed&) {
  }
  return {m.screen, replay::StateJson()};
}

bool SameScreen(const machine::FrameBuffer& a, const machine::FrameBuffer& b) {
  for (int y = 0; y < machine::ScreenHeight; ++y)
    for (int x = 0; x < machine::ScreenWidth; ++x)
      if (a.Rgb(x, y) != b.Rgb(x, y)) return false;
  return true;
}

constexpr const char* Walk =
    "500 tap Space\n3500 tap Space\n5000 tap 1\n5500 tap Enter\n7000 tap Space\n"
    "7600 tap Up\n8000 tap Left\n8400 tap Up\n";

TEST(PacedReplay, TheRunIsZemkReplaysHeldToTheWallClock) {
  const Result expected = Replay(Walk, 9000);
  FakePage page;
  page.overshoot_ns = 300'000;  // late sleeps change nothing
  const Result shown = Page(page, Walk, 9000);
  EXPECT_TRUE(SameScreen(shown.screen, expected.screen));
  EXPECT_EQ(shown.state, expected.state);
  // 9 s of the program took 9 s on the page's clock.
  EXPECT_GT(page.now_ns, 8990 * Ms);
  EXPECT_LT(page.now_ns, 9100 * Ms);
  // And the canvas shows where it stopped.
  for (int y = 0; y < machine::ScreenHeight; y += 7)
    for (int x = 0; x < machine::ScreenWidth; x += 5) {
      const uint32_t rgb = expected.screen.Rgb(x, y);
      ASSERT_EQ(page.canvas[static_cast<size_t>(y * machine::ScreenWidth + x)],
                0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16);
    }
}

TEST(PacedReplay, ThePlayerTakesOverAfterTheScript) {
  // The script's Space ends the title; the player's Space ends the credits.
  const Result expected = Replay("500 tap Space\n2000 tap Space\n", 4000);
  FakePage page;
  page.close_ns = 4000 * Ms;
  const Result shown = Page(page, "500 tap Space\n", std::nullopt, [&page](web_host::PageFrontend& front) {
    page.At(2000 * Ms, [&front] { front.Key({host::usb::Space, true}); });
    page.At(2050 * Ms, [&front] { front.Key({host::usb::Space, false}); });
  });
  EXPECT_TRUE(SameScreen(shown.screen, expected.screen));
}

// A viewer watching faster, skipping the stretches where no key is down, or both,
// sees the same run in less time.
TEST(PacedReplay, WatchedFasterOrSkippingTheRunIsTheSame) {
  const Result expected = Replay(Walk, 9000);
  struct Case {
    const char* name;
    unsigned speed;
    bool skip;
    uint64_t speed_from_ms;  // the viewer asks for the speed then
    uint64_t least_ms, most_ms;
  } cases[] = {
      {"x2", 2, false, 0, 4490, 4600},
      {"x4", 4, false, 0, 2240, 2350},
      {"x4 from 3 s on", 4, false, 3000, 4490, 4600},
      // 1050 to 2500 ms: after the title's Space, until a second before the credits' one.
      {"skipping", 1, true, 0, 7540, 7650},
      {"skipping at x2", 2, true, 0, 3765, 3880},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePage page;
    host::PacedReplayHost* watched = nullptr;
    const Result shown = Page(page, Walk, 9000, {}, [&](host::PacedReplayHost& paced) {
      watched = &paced;
      paced.SetSkip(c.skip);
      if (c.speed_from_ms == 0)
        paced.SetSpeed(c.speed);
      else
        page.At(c.speed_from_ms * Ms, [&] { watched->SetSpeed(c.speed); });
    });
    EXPECT_TRUE(SameScreen(shown.screen, expected.screen));
    EXPECT_EQ(shown.state, expected.state);
    EXPECT_GE(page.now_ns, c.least_ms * Ms);
    EXPECT_LE(page.now_ns, c.most_ms * Ms);
  }
}

TEST(PacedReplay, PlayFromHereStopsTheScriptAtOnce) {
  // Taken on the credits (the title's Space has gone, the credits' Space is due at
  // 3500 ms): the credits stay, none of the script's later keys act.
  const Result expected = Replay("500 tap Space\n", 3000);
  FakePage page;
  page.close_ns = 8000 * Ms;
  bool live_at_close = false;
  const Result shown = Page(page, Walk, std::nullopt, {}, [&](host::PacedReplayHost& paced) {
    page.At(2000 * Ms, [&paced] { paced.HandOverNow(); });
    page.At(7990 * Ms, [&] { live_at_close = paced.Live(); });
  });
  EXPECT_TRUE(live_at_close);
  EXPECT_TRUE(SameScreen(shown.screen, expected.screen));
}

TEST(PacedReplay, QuietStretchesLeaveTimeAroundEveryKey) {
  // clang-format off
  struct Case { const char* name; const char* script; std::vector<std::pair<uint64_t, uint64_t>> ms; } cases[] = {
      {"the title before the first key", "15000 tap Space\n", {{0, 14000}}},
      {"too short to skip", "1500 tap Space\n3000 tap Space\n", {}},
      {"between two taps", "500 tap Space\n9000 tap Space\n", {{1050, 8000}}},
      {"not while a key is down", "500 down Up\n9000 up Up\n12000 tap Left\n", {{9500, 11000}}},
      {"Break is over at once", "500 down Break\n5000 tap A\n", {{1000, 4000}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<uint64_t, uint64_t>> got;
    for (const auto& s : web_host::QuietStretches(scripted::ParseKeyScript(c.script)))
      got.emplace_back(s.from_ns / Ms, s.to_ns / Ms);
    EXPECT_EQ(got, c.ms);
  }
}

}  // namespace
