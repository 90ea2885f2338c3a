// The host's clock and the margin by which its precise sleeps end early.
#include "platform/host_common/deadline_sleep.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A system clock that steps back (past the start, too) is taken as standing still
// for the step: readings never go back, never wrap, and go on at the clock's pace.
TEST(SteadyClock, AClockThatStepsBackStandsStillForTheStep) {
  struct Case {
    const char* name;
    std::vector<int64_t> raw;
    std::vector<uint64_t> read;
  };
  const Case cases[] = {
      {"forward", {0, 5, 5, 12}, {0, 5, 5, 12}},
      {"one step back", {0, 10, 4, 7, 20}, {0, 10, 10, 13, 26}},
      {"back past the start", {0, 10, -1000, -990}, {0, 10, 10, 20}},
      {"before the first reading", {-50, -40}, {0, 10}},
      {"two steps", {100, 50, 200, 0, 1}, {100, 100, 250, 250, 251}},
  };
  for (const Case& c : cases) {
    host::SteadyClock clock;
    std::vector<uint64_t> read;
    for (int64_t r : c.raw) read.push_back(clock.Reading(r));
    EXPECT_EQ(read, c.read) << c.name;
  }
}

TEST(SteadyClock, ItsSleepDeadlinesFollowTheSteps) {
  host::SteadyClock clock;
  const uint64_t before = clock.SystemNs(1000);
  clock.Reading(500);
  clock.Reading(100);  // 400 ns lost: the clock reads 500 where the system says 100
  EXPECT_EQ(clock.SystemNs(1000), before - 400);
  EXPECT_GE(clock.NowNs(), 500u);
}

// The margin follows the quick wake-ups quickly and the late ones slowly, and stays
// within [0, MaxNs].
TEST(WakeMargin, SettlesNearTheQuickWakeUpsWithinItsBounds) {
  struct Case {
    const char* name;
    std::vector<uint64_t> lateness;
    uint64_t at_least, at_most;
  };
  const Case cases[] = {
      {"always on time", std::vector<uint64_t>(100, 0), 0, 100},
      {"always 50 us late", std::vector<uint64_t>(200, 50'000), 45'000, 50'000},
      {"very late sleeps are capped", std::vector<uint64_t>(400, 5'000'000), 95'000, host::WakeMargin::MaxNs},
      {"one slow wake among quick ones", {5'000, 5'000, 5'000, 2'000'000, 5'000, 5'000}, 5'000, 30'000},
  };
  for (const Case& c : cases) {
    host::WakeMargin margin;
    uint64_t t = 1'000'000;
    for (uint64_t late : c.lateness) {
      margin.Observe(t, t + late);
      t += 1'000'000;
    }
    EXPECT_GE(margin.Ns(), c.at_least) << c.name;
    EXPECT_LE(margin.Ns(), c.at_most) << c.name;
  }
}

// A fake clock: sleeping moves it to the deadline plus a fixed lateness.
struct LateClock {
  uint64_t now = 0;
  uint64_t late = 0;
  int sleeps = 0;
  uint64_t NowNs() { return now += 50; }
  void SleepUntil(uint64_t deadline) {
    ++sleeps;
    now = std::max(now, deadline + late);
  }
};

TEST(SleepAndSpinUntil, EndsAtTheDeadlineNeverBefore) {
  for (uint64_t late : {uint64_t{0}, uint64_t{10'000}, uint64_t{80'000}}) {
    LateClock clock{0, late};
    host::WakeMargin margin;
    for (int i = 0; i < 50; ++i) {
      const uint64_t deadline = clock.now + 5'000'000;
      host::SleepAndSpinUntil(clock, deadline, margin);
      EXPECT_GE(clock.now, deadline);
      EXPECT_LE(clock.now, deadline + late + 1000) << "late " << late;
    }
    EXPECT_EQ(clock.sleeps, 50);
  }
}

}  // namespace
