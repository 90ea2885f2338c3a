#include "platform/host_common/audio_pump.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using host::AudioClock;
using host::QuietWatch;

constexpr int64_t Ms = 1'000'000;

TEST(AudioClockTest, StreamRunsTheLatencyBehindTheWallClock) {
  AudioClock clock(48000, 30 * Ms, 8 * Ms);
  clock.Sync(1000 * Ms, 0);  // first callback, one second after start
  // The sample about to be rendered plays machine time 970 ms.
  EXPECT_EQ(clock.StreamTime(970 * Ms), 0u);
  EXPECT_EQ(clock.StreamTime(980 * Ms), 10'000'000u);
  // Events from before the stream began play at its start... and never earlier than an event already given.
  AudioClock fresh(48000, 30 * Ms, 8 * Ms);
  fresh.Sync(1000 * Ms, 0);
  EXPECT_EQ(fresh.StreamTime(5 * Ms), 0u);
  EXPECT_EQ(fresh.StreamTime(990 * Ms), 20'000'000u);
  EXPECT_EQ(fresh.StreamTime(985 * Ms), 20'000'000u);
}

TEST(AudioClockTest, KeepsSmallDriftAndCorrectsLargeDrift) {
  AudioClock clock(48000, 30 * Ms, 8 * Ms);
  clock.Sync(100 * Ms, 0);
  const int64_t shift = clock.Shift();
  // 48000 samples later the wall clock says 1005 ms instead of 1000: within tolerance.
  clock.Sync(1105 * Ms, 48000);
  EXPECT_EQ(clock.Shift(), shift);
  // 10 ms behind: the mapping moves so the stream is back on time.
  clock.Sync(2110 * Ms, 96000);
  EXPECT_EQ(clock.Shift(), shift + 10 * Ms);
  // The device ran fast: 10 ms ahead.
  clock.Sync(3100 * Ms, 144000);
  EXPECT_EQ(clock.Shift(), shift);
}

TEST(AudioClockTest, SkippedSilenceMovesMachineTimeOn) {
  AudioClock clock(48000, 30 * Ms, 8 * Ms);
  clock.Sync(30 * Ms, 0);
  clock.Skipped(4800);  // 100 ms played as silence without rendering
  // The renderer still stands at sample 0, which now plays machine time 100 ms.
  EXPECT_EQ(clock.StreamTime(100 * Ms), 0u);
  EXPECT_EQ(clock.StreamTime(150 * Ms), 50'000'000u);
  clock.Sync(130 * Ms, 0);  // on time: no correction
  EXPECT_EQ(clock.Shift(), 100 * Ms);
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
  std::vector<int16_t> low(10, QuietWatch::QuietLevel + 1);
  watch.Rendered(low.data(), low.size());
  EXPECT_FALSE(watch.Quiet());
}

}  // namespace
