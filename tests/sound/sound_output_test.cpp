// What the driver's tones sound like: the game's events rendered, then measured.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "game/state.h"
#include "platform/machine/sound_render.h"
#include "platform/pc/pc.h"
#include "sound/notes.h"
#include "sound/tone_driver.h"
#include "tests/sound/sound_recorder.h"
#include "tests/support/sound_analysis.h"
#include "tests/support/test_host.h"

namespace {

// Whole samples per second of rendered sound; the tests multiply event times in seconds by it to
// index into the samples.
constexpr int Rate = machine::SampleRate;

struct Played {
  double start_s, end_s;  // key-on and key-off (or speaker on and off) in machine time
  double hz;              // what the device sounds for the request
};

// The frequency the chip sounds for a request, from the block and F-number it is given.
double ChipHz(int hz) {
  // Requests are clamped as the driver does it: 6243 gives F-number 1023 in block 7, the most ten
  // bits hold, so 7902 sounds at the same pitch.
  hz = std::clamp(hz, 1, 6243);
  int block = hz <= 64 ? 1 : hz <= 128 ? 2 : hz <= 256 ? 3 : hz <= 512 ? 4 : hz <= 1024 ? 5 : hz <= 2048 ? 6 : 7;
  double fnumber = std::round(hz * std::ldexp(1.0, 20 - block) / 50000);
  // The F-number is worked out with 50000 but sounds at the chip's 49716, so the pitch comes out
  // slightly flat: 440 gives block 4 and F-number 577, which sounds at about 437.7 Hz.
  return fnumber * 49716 / std::ldexp(1.0, 20 - block);
}

// The inner division is on integers, like the timer's divisor: 7902 gives 150, which sounds at
// about 7954.5 Hz.
double SpeakerHz(int hz) { return 1193181.0 / (1193181 / hz); }

class SoundOutputTest : public test::MachineTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    M().AttachSound(&recorder);
    M().opl_present = GetParam();
    // Runs after the recorder is attached, so the chip's first register writes are in the record
    // that gets rendered, and after opl_present is set, which decides the device.
    SoundInit();
  }
  void TearDown() override {
    // The recorder belongs to the fixture, so the machine must let go of it before it is
    // destroyed.
    M().AttachSound(nullptr);
    MachineTest::TearDown();
  }
  // The time of the last sound event, in seconds.
  double LastEventS() const { return static_cast<double>(recorder.events.back().time_ns) / 1e9; }
  test::SoundRecorder recorder;
};

TEST_P(SoundOutputTest, NotesSoundAtTheirTimesAndPitches) {
  const bool fm = GetParam();
  struct Note {
    double duration;
    int16_t octave;
    uint8_t note;
    int hz;
  };
  const Note notes[] = {{0.1, 0, 10, 440}, {0.24, -1, 1, 131}, {0.05, 3, 5, 2637}, {0.12, 4, 12, 7902}};
  std::vector<Played> played;
  Pause(50);
  for (const Note& n : notes) {
    PlayNote(n.duration, n.octave, n.note);
    double end = LastEventS();
    // The last event of a note is its key-off, so the start is found by going back the note's
    // duration.
    played.push_back({end - n.duration, end, fm ? ChipHz(n.hz) : SpeakerHz(n.hz)});
    Pause(400);  // lets the chip's release die away
  }
  std::vector<int16_t> samples = machine::RenderOffline(recorder.events, M().Now());
  for (const Played& p : played) {
    SCOPED_TRACE(testing::Message() << p.hz << " Hz at " << p.start_s);
    auto from = static_cast<size_t>((p.start_s - 0.03) * Rate);
    auto to = static_cast<size_t>((p.end_s + 0.3) * Rate);
    std::span<const int16_t> slice(samples.data() + from, to - from);
    test::ToneSpan span = test::MeasureToneSpan(slice, Rate, p.hz);
    // The measured times count from the start of the slice; adding the origin brings them back to
    // machine time.
    double origin = static_cast<double>(from) / Rate;
    EXPECT_NEAR(span.onset_s + origin, p.start_s, 0.001);
    EXPECT_NEAR(span.offset_s + origin, p.end_s, 0.001);
    // Trimming 5 ms from both ends keeps the attack and the key-off out of the pitch measurement;
    // the 0.05 s note still leaves 40 ms.
    auto steady_from = static_cast<size_t>((p.start_s + 0.005) * Rate);
    auto steady_to = static_cast<size_t>((p.end_s - 0.005) * Rate);
    double hz = test::FundamentalFrequency(
        std::span<const int16_t>(samples.data() + steady_from, steady_to - steady_from), Rate, p.hz / 2, p.hz * 1.5);
    EXPECT_NEAR(hz, p.hz, p.hz * 0.003);
  }
}

TEST_P(SoundOutputTest, SilentBeforeTheFirstToneAndAfterTheLast) {
  Pause(20);
  Beep(30, 1000);
  Pause(1000);
  std::vector<int16_t> samples = machine::RenderOffline(recorder.events, M().Now());
  const size_t ms = Rate / 1000;
  // The pause alone takes 20 ms, so no tone can begin within the first 19.
  EXPECT_EQ(test::Rms(std::span<const int16_t>(samples).subspan(0, 19 * ms)), 0);
  EXPECT_GT(test::Rms(std::span<const int16_t>(samples).subspan(22 * ms, 25 * ms)), 3000);
  EXPECT_LT(test::Rms(std::span<const int16_t>(samples).subspan(samples.size() - 100 * ms)), 5);
}

INSTANTIATE_TEST_SUITE_P(Device, SoundOutputTest, ::testing::Values(true, false),
                         [](const auto& param_info) { return param_info.param ? "Fm" : "Speaker"; });

}  // namespace
