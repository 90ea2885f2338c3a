#include "platform/host_sdl/pacing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using sdl_host::AudioClock;
using sdl_host::kMillisecond;
using sdl_host::PollPacer;
using sdl_host::QuietWatch;

TEST(PollPacerTest, BlocksOnlyAfterARunOfPollsWithNothingNew) {
  PollPacer pacer;
  uint64_t t = 0;
  int polls_before_block = 0;
  while (!pacer.OnPoll(7, t += 1000).block) {
    ++polls_before_block;
    ASSERT_LT(polls_before_block, 100000);
  }
  EXPECT_EQ(polls_before_block, PollPacer::kIdlePolls);
  EXPECT_TRUE(pacer.OnPoll(7, t += 1000).block);  // stays idle

  // Activity (a key, a pixel, a sound) starts the run again.
  EXPECT_FALSE(pacer.OnPoll(8, t += 1000).block);
  for (int i = 1; i < PollPacer::kIdlePolls; ++i) ASSERT_FALSE(pacer.OnPoll(8, t += 1000).block);
  EXPECT_TRUE(pacer.OnPoll(8, t += 1000).block);

  // So does a wait: a loop that pauses between polls is doing something timed.
  pacer.OnWait();
  EXPECT_FALSE(pacer.OnPoll(8, t += 1000).block);
}

TEST(PollPacerTest, ServicesAtMostOncePerInterval) {
  PollPacer pacer;
  std::vector<uint64_t> serviced;
  for (uint64_t t = 5; t < 5 * kMillisecond; t += 10'000) {
    if (pacer.OnPoll(static_cast<uint64_t>(t), t).service) serviced.push_back(t);
  }
  ASSERT_EQ(serviced.size(), 5u);
  EXPECT_EQ(serviced[0], 5u);  // the first poll services at once
  for (size_t i = 1; i < serviced.size(); ++i) {
    EXPECT_GE(serviced[i] - serviced[i - 1], PollPacer::kServiceInterval);
    EXPECT_LT(serviced[i] - serviced[i - 1], PollPacer::kServiceInterval + 10'000);
  }
  // A service done elsewhere (a wait, a block) counts too.
  pacer.Serviced(10 * kMillisecond);
  EXPECT_FALSE(pacer.ServiceDue(10 * kMillisecond + 500'000));
  EXPECT_TRUE(pacer.ServiceDue(11 * kMillisecond));
}

TEST(SleepBeforeTargetTest, SleepsAllButTheLastMillisecondAndWakesWhenDue) {
  struct Case {
    uint64_t now, target, wake_by, expected;
  };
  const uint64_t none = UINT64_MAX;
  const Case cases[] = {
      {0, 10 * kMillisecond, none, 9 * kMillisecond},
      {0, kMillisecond, none, 0},                           // a 1 ms pause is spun
      {0, kMillisecond + 1, none, 1},
      {5, 3, none, 0},                                      // past the target
      {0, 10 * kMillisecond, 4 * kMillisecond, 4 * kMillisecond},  // a frame is due first
      {0, 10 * kMillisecond, 0, 0},                         // something is due now
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sdl_host::SleepBeforeTarget(c.now, c.target, c.wake_by), c.expected)
        << c.now << " -> " << c.target << " wake by " << c.wake_by;
  }
}

constexpr int64_t kMs = static_cast<int64_t>(kMillisecond);

TEST(AudioClockTest, StreamRunsTheLatencyBehindTheWallClock) {
  AudioClock clock(48000, 30 * kMs, 8 * kMs);
  clock.Sync(1000 * kMs, 0);  // first callback, one second after start
  // The sample about to be rendered plays machine time 970 ms.
  EXPECT_EQ(clock.StreamTime(970 * kMs), 0u);
  EXPECT_EQ(clock.StreamTime(980 * kMs), 10'000'000u);
  // Events from before the stream began play at its start... and never earlier than an event already given.
  AudioClock fresh(48000, 30 * kMs, 8 * kMs);
  fresh.Sync(1000 * kMs, 0);
  EXPECT_EQ(fresh.StreamTime(5 * kMs), 0u);
  EXPECT_EQ(fresh.StreamTime(990 * kMs), 20'000'000u);
  EXPECT_EQ(fresh.StreamTime(985 * kMs), 20'000'000u);
}

TEST(AudioClockTest, KeepsSmallDriftAndCorrectsLargeDrift) {
  AudioClock clock(48000, 30 * kMs, 8 * kMs);
  clock.Sync(100 * kMs, 0);
  const int64_t shift = clock.Shift();
  // 48000 samples later the wall clock says 1005 ms instead of 1000: within tolerance.
  clock.Sync(1105 * kMs, 48000);
  EXPECT_EQ(clock.Shift(), shift);
  // 10 ms behind: the mapping moves so the stream is back on time.
  clock.Sync(2110 * kMs, 96000);
  EXPECT_EQ(clock.Shift(), shift + 10 * kMs);
  // The device ran fast: 10 ms ahead.
  clock.Sync(3100 * kMs, 144000);
  EXPECT_EQ(clock.Shift(), shift);
}

TEST(AudioClockTest, SkippedSilenceMovesMachineTimeOn) {
  AudioClock clock(48000, 30 * kMs, 8 * kMs);
  clock.Sync(30 * kMs, 0);
  clock.Skipped(4800);  // 100 ms played as silence without rendering
  // The renderer still stands at sample 0, which now plays machine time 100 ms.
  EXPECT_EQ(clock.StreamTime(100 * kMs), 0u);
  EXPECT_EQ(clock.StreamTime(150 * kMs), 50'000'000u);
  clock.Sync(130 * kMs, 0);  // on time: no correction
  EXPECT_EQ(clock.Shift(), 100 * kMs);
  EXPECT_EQ(clock.SamplesToNs(48000ull * 3600 * 24 * 30), 3600ll * 24 * 30 * 1'000'000'000);  // a month, no overflow
}

TEST(QuietWatchTest, CountsOnlyTheSilenceAfterTheLastSound) {
  QuietWatch watch(1000);
  std::vector<int16_t> quiet(600, -3);
  std::vector<int16_t> tail(600, 0);
  tail[100] = 2000;  // a sound, then 499 quiet samples
  watch.Rendered(quiet.data(), quiet.size());
  EXPECT_FALSE(watch.Quiet());
  watch.Rendered(quiet.data(), quiet.size());
  EXPECT_TRUE(watch.Quiet());
  watch.Rendered(tail.data(), tail.size());
  EXPECT_FALSE(watch.Quiet());
  watch.Rendered(quiet.data(), 500);
  EXPECT_FALSE(watch.Quiet());  // 999 quiet samples
  watch.Rendered(quiet.data(), 1);
  EXPECT_TRUE(watch.Quiet());
  std::vector<int16_t> low(10, QuietWatch::kQuietLevel + 1);
  watch.Rendered(low.data(), low.size());
  EXPECT_FALSE(watch.Quiet());
}

}  // namespace
