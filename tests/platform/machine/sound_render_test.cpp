// The renderer: FM writes through the emulator, the speaker as a band-limited
// square wave, each event at its sample; and the queue between the threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <span>
#include <thread>
#include <vector>

#include "platform/machine/sound_fm.h"
#include "platform/machine/sound_render.h"
#include "platform/machine/sound_speaker.h"
#include "tests/support/sound_analysis.h"

namespace {

using machine::SoundEvent;
constexpr int Rate = machine::SampleRate;

// Machine time of a (possibly fractional) sample.
uint64_t AtSample(double sample) { return static_cast<uint64_t>(std::llround(sample * 1e9 / Rate)); }

// Only OplWrite events fill reg and value, so both stay 0 here. The pitch is 1193181 / divisor Hz:
// 2711 gives 440.1 Hz.
SoundEvent SpeakerOn(double sample, uint16_t divisor) {
  return {AtSample(sample), SoundEvent::SpeakerOn, 0, 0, divisor};
}
SoundEvent SpeakerOff(double sample) { return {AtSample(sample), SoundEvent::SpeakerOff, 0, 0, 0}; }
SoundEvent Opl(double sample, uint8_t reg, uint8_t value) {
  return {AtSample(sample), SoundEvent::OplWrite, reg, value, 0};
}

// The game's tone on channel 8, its writes as far apart as the driver's (43 port
// accesses of 1.25 us), the key-on at the given sample.
void FmToneOn(std::vector<SoundEvent>& events, double sample, uint8_t a8, uint8_t b8) {
  // The pair for 0xB8 keys the note on, so it has to stay last, after everything that shapes the
  // tone.
  const uint8_t patch[][2] = {{0x32, 0x01}, {0x52, 0x10}, {0x72, 0xF0}, {0x92, 0x77}, {0x35, 0x01},
                              {0x55, 0x00}, {0x75, 0xF0}, {0x95, 0x77}, {0xA8, a8},   {0xB8, b8}};
  // 43 * 1.25 us * 48000 Hz is 2.58 samples, so write 0 lands 23.2 samples before the key-on and
  // write 9 exactly on it. A key-on earlier than that would make the first times negative, which
  // the unsigned result of AtSample cannot hold.
  const double spacing = 43 * 1.25e-6 * Rate;
  for (int i = 0; i < 10; ++i) events.push_back(Opl(sample - (9 - i) * spacing, patch[i][0], patch[i][1]));
}

// This is a view, not a copy: the vector has to outlive it, and from + count must not pass its
// end.
std::span<const int16_t> Slice(const std::vector<int16_t>& s, size_t from, size_t count) {
  return std::span<const int16_t>(s).subspan(from, count);
}

TEST(SoundRender, SpeakerSoundsThePitClockOverTheDivisor) {
  // The divisors run from 18.2 Hz (65535) up to 7954.5 Hz (150).
  for (int divisor : {65535, 9108, 2711, 596, 170, 150}) {
    SCOPED_TRACE(divisor);
    auto samples = machine::RenderOffline({SpeakerOn(100, static_cast<uint16_t>(divisor))}, AtSample(Rate));
    double expected = 1193181.0 / divisor;
    // The first tenth of a second is left out to keep the switch-on edge from the measurement.
    // Half a second still holds nine cycles at 18.2 Hz.
    double hz = test::FundamentalFrequency(Slice(samples, Rate / 10, Rate / 2), Rate, 10);
    EXPECT_NEAR(hz, expected, expected * 1e-5);
  }
}

TEST(SoundRender, HighSpeakerTonesDoNotAlias) {
  // 7019 Hz: a naive square folds its 7th harmonic (49131 Hz) down to 1131 Hz.
  auto samples = machine::RenderOffline({SpeakerOn(0, 170)}, AtSample(Rate / 2));
  auto steady = Slice(samples, Rate / 10, Rate / 4);
  double fundamental = test::SpectrumMagnitude(steady, Rate, 1193181.0 / 170);
  // The sweep stays below the fundamental, where a square wave has no partials, so what it finds
  // was folded down. A factor of 1e-3 is 60 dB.
  double below = 0;
  for (double hz = 40; hz < 3000; hz += 10) below = std::max(below, test::SpectrumMagnitude(steady, Rate, hz));
  EXPECT_GT(fundamental, 5000);
  EXPECT_LT(below, fundamental * 1e-3);
  // Far above the Nyquist frequency nothing is left to hear.
  auto ultrasonic = machine::RenderOffline({SpeakerOn(0, 18)}, AtSample(Rate / 2));
  // Divisor 18 means 66288 Hz, which a naive square would fold to 18288 Hz.
  EXPECT_LT(test::Rms(Slice(ultrasonic, Rate / 10, Rate / 4)), 30);
}

TEST(SoundRender, SpeakerIsAsLoudAsTheFmTone) {
  std::vector<SoundEvent> fm;
  FmToneOn(fm, 100, 0x41, 0x32);
  auto fm_samples = machine::RenderOffline(fm, AtSample(Rate / 2));
  auto speaker_samples = machine::RenderOffline({SpeakerOn(0, 2711)}, AtSample(Rate / 2));
  // The tones lie at 437.7 and 440.1 Hz, so the ratio compares level rather than pitch. The bounds
  // are about 3 dB either way.
  double ratio =
      test::Rms(Slice(speaker_samples, Rate / 10, Rate / 4)) / test::Rms(Slice(fm_samples, Rate / 10, Rate / 4));
  EXPECT_GT(ratio, 0.7);
  EXPECT_LT(ratio, 1.4);
}

TEST(SoundRender, EventsTakeEffectAtTheirSample) {
  // 1000.4 rounds to sample 1000: the band-limited edge is half-way there.
  auto samples = machine::RenderOffline({SpeakerOn(1000.4, 2711), SpeakerOff(1100.4)}, AtSample(2000));
  // Half a cycle of divisor 2711 lasts 54.5 samples, so the wave is high from 1000 to 1054.5 and
  // still low at the switch-off. Samples 1050 and 1080 give the two settled levels, and the middle
  // of each edge must lie half-way between such a level and 0.
  EXPECT_EQ(samples[1000 - machine::SpeakerSynth::EdgeHalfWidth - 1], 0);
  EXPECT_NEAR(samples[1000], samples[1050] / 2.0, 300);
  EXPECT_NEAR(samples[1100], samples[1080] / 2.0, 300);  // low half from 1054.5
  EXPECT_EQ(samples[1100 + machine::SpeakerSynth::EdgeHalfWidth + 1], 0);

  std::vector<SoundEvent> fm;
  FmToneOn(fm, 1000.4, 0x41, 0x32);
  fm.push_back(Opl(9000, 0xB8, 0x00));
  auto fm_samples = machine::RenderOffline(fm, AtSample(30000));
  // 0x41 and the low two bits of 0x32 form F-number 577 in block 4: 577 * 49716 / 65536 = 437.716
  // Hz.
  double onset = test::MeasureToneSpan(fm_samples, Rate, 437.716).onset_s * Rate;
  EXPECT_GE(onset, 999.0);
  EXPECT_LE(onset, 1003.0);  // the emulator's own pipeline
  for (size_t i = 0; i < 1000 - machine::FmSynth::HalfWidth; ++i) ASSERT_EQ(fm_samples[i], 0) << i;
}

TEST(SoundRender, SpeakerFrequencyChangeKeepsThePhase) {
  // 440 Hz from sample 0; at 1000.4 (sample 1000) 880 Hz takes over mid-cycle.
  const uint16_t d1 = 2711, d2 = 1355;
  auto samples = machine::RenderOffline({SpeakerOn(0, d1), SpeakerOn(1000.4, d2)}, AtSample(3000));
  const double half1 = Rate * d1 / (2.0 * 1193181), half2 = Rate * d2 / (2.0 * 1193181);
  std::vector<double> expected;  // edges of the ideal wave, the band-limited wave crosses zero there
  double t = half1;
  for (; t < 1000; t += half1) expected.push_back(t);
  // The part of the half cycle still to run is rescaled, not restarted. The next old edge would
  // come at 1036.07; the remaining 36.07 samples shrink by 1355 / 2711 to 18.03, so the first new
  // edge is due at 1018.03.
  t = 1000 + (t - 1000) * half2 / half1;
  for (; t < 2900; t += half2) expected.push_back(t);
  std::vector<double> crossings;
  // Starting at 20 skips the switch-on edge. A crossing is placed between two samples by linear
  // interpolation: 300 followed by -100 puts it 0.75 of a sample after the first.
  for (size_t i = 20; i < 2900; ++i)
    if ((samples[i - 1] < 0) != (samples[i] < 0))
      crossings.push_back(static_cast<double>(i) - 1 +
                          samples[i - 1] / static_cast<double>(samples[i - 1] - samples[i]));
  // The loop below indexes expected by crossing, so a differing count has to stop the test here.
  ASSERT_EQ(crossings.size(), expected.size());
  for (size_t i = 0; i < crossings.size(); ++i) EXPECT_NEAR(crossings[i], expected[i], 0.05) << i;
}

TEST(SoundRender, ThousandsOfTogglesLeaveNoDrift) {
  // The fixed seed and plain % give the same events with every standard library, which a
  // distribution object would not.
  std::mt19937 random(7);
  std::vector<SoundEvent> events;
  double sample = 0;
  for (int i = 0; i < 5000; ++i) {  // tones and gaps of 4 to 23 samples, any divisor
    events.push_back(SpeakerOn(sample, static_cast<uint16_t>(18 + random() % 65000)));
    sample += static_cast<double>(4 + random() % 20);
    // Without a SpeakerOff the next SpeakerOn changes the frequency of a sounding tone, so both
    // transitions get mixed.
    if (random() % 3 == 0) {
      events.push_back(SpeakerOff(sample));
      sample += static_cast<double>(4 + random() % 20);
    }
  }
  events.push_back(SpeakerOff(sample));
  size_t end = static_cast<size_t>(sample) + 4800;
  auto samples = machine::RenderOffline(events, AtSample(static_cast<double>(end)));
  // AtSample rounds to whole nanoseconds, and rounding down can cost the last sample.
  ASSERT_GE(samples.size(), end - 1);
  // Silence must be exactly 0: a rounding error left behind by each edge would add up to a
  // constant offset here.
  for (size_t i = end - 4000; i < samples.size(); ++i) ASSERT_EQ(samples[i], 0) << i;
}

TEST(SoundRender, StreamingInAnyBlocksMatchesOffline) {
  std::vector<SoundEvent> events;
  FmToneOn(events, 300, 0x41, 0x32);
  events.push_back(SpeakerOn(700.2, 596));
  events.push_back(Opl(2500, 0xB8, 0x00));
  events.push_back(SpeakerOn(3000.7, 9108));
  events.push_back(SpeakerOff(9000));
  const size_t total = 12000;
  auto offline = machine::RenderOffline(events, AtSample(total));
  ASSERT_EQ(offline.size(), total);
  machine::SoundRenderer renderer;
  // Everything is queued before the first block; an event queued after its sample was rendered
  // would apply late and differ from the offline run.
  for (const auto& e : events) renderer.Queue(e);
  std::vector<int16_t> streamed(total);
  const size_t blocks[] = {1, 7, 480, 1023, 2049, 64};
  size_t at = 0;
  for (size_t b = 0; at < total; ++b) {
    // The last block is cut to fit: three rounds of 3624 samples and blocks of 1, 7 and 480 leave
    // 640 for the 1023 block.
    size_t n = std::min(blocks[b % std::size(blocks)], total - at);
    renderer.Render(streamed.data() + at, n);
    at += n;
  }
  EXPECT_EQ(renderer.RenderedSamples(), total);
  EXPECT_EQ(streamed, offline);
}

TEST(SoundRender, LateEventsApplyAtTheNextSample) {
  machine::SoundRenderer renderer(Rate, AtSample(500));  // sample 0 is machine time of 500
  std::vector<int16_t> first(1000), second(1000);
  renderer.Render(first.data(), first.size());
  renderer.Queue(Opl(400, 0xB8, 0x00));  // before the start: applies at once
  std::vector<SoundEvent> fm;
  FmToneOn(fm, 1000, 0x41, 0x32);  // sample 500, already rendered
  for (const auto& e : fm) renderer.Queue(e);
  renderer.Render(second.data(), second.size());
  EXPECT_EQ(test::Rms(first), 0);
  size_t onset = 0;
  while (onset < second.size() && second[onset] == 0) ++onset;
  // All ten writes reach the emulator at once; it takes them in two of its samples apart.
  EXPECT_LE(onset, 24u);

  machine::SoundRenderer speaker(Rate, 0);
  speaker.Render(first.data(), first.size());
  speaker.Queue(SpeakerOn(500, 2711));
  speaker.Render(second.data(), second.size());
  test::ToneSpan span = test::MeasureToneSpan(second, Rate, 1193181.0 / 2711);
  EXPECT_GE(span.onset_s * Rate, -1);
  // The samples before this block are already delivered, so the bound leaves room for an edge
  // moved later by half its width.
  EXPECT_LE(span.onset_s * Rate, machine::SpeakerSynth::EdgeHalfWidth + 1);
}

TEST(SoundRender, OfflineRenderCoversTheRun) {
  EXPECT_EQ(machine::RenderOffline({}, 1'000'000'000).size(), 48000u);
  // 20833 ns is just short of one sample (20833.3 ns), and a partial sample is not rendered.
  EXPECT_EQ(machine::RenderOffline({}, 20'833).size(), 0u);
  EXPECT_EQ(machine::RenderOffline({SpeakerOn(10, 596)}, 1'000'000).size(), 48u);
}

TEST(SoundEventQueue, KeepsOrderAndDropsWhenFull) {
  machine::SoundEventQueue queue(4);
  EXPECT_EQ(queue.Peek(), nullptr);
  for (uint64_t t = 1; t <= 6; ++t) queue.Push({t, SoundEvent::SpeakerOff, 0, 0, 0});
  // All four places are usable, and a full queue refuses the new event rather than overwriting an
  // old one: 5 and 6 are lost, 1 to 4 stay.
  EXPECT_EQ(queue.Dropped(), 2u);
  ASSERT_NE(queue.Peek(), nullptr);
  EXPECT_EQ(queue.Peek()->time_ns, 1u);
  SoundEvent e;
  for (uint64_t t = 1; t <= 4; ++t) {
    ASSERT_TRUE(queue.Pop(e));
    EXPECT_EQ(e.time_ns, t);
  }
  EXPECT_FALSE(queue.Pop(e));
  queue.Push({9, SoundEvent::SpeakerOn, 0, 0, 77});
  ASSERT_TRUE(queue.Pop(e));
  EXPECT_EQ(e.divisor, 77);
}

TEST(SoundEventQueue, CarriesEventsBetweenThreadsInOrder) {
  machine::SoundEventQueue queue(256);
  constexpr uint64_t Count = 200'000;
  std::thread producer([&] {
    // reg repeats the low byte of the time, so an event mixed from two pushes shows up as a
    // mismatch.
    for (uint64_t t = 1; t <= Count; ++t) queue.Push({t, SoundEvent::OplWrite, static_cast<uint8_t>(t), 0, 0});
  });
  uint64_t received = 0, last = 0;
  bool ordered = true;
  SoundEvent e;
  // The producer does not wait for space, so drops are legitimate and count towards the end. An
  // event neither delivered nor counted would keep this loop running.
  while (received + queue.Dropped() < Count) {
    if (!queue.Pop(e)) continue;
    // Times need only rise, not follow each other by 1, because dropped events leave gaps.
    ordered = ordered && e.time_ns > last && e.reg == static_cast<uint8_t>(e.time_ns);
    last = e.time_ns;
    ++received;
  }
  producer.join();
  while (queue.Pop(e)) ++received;
  EXPECT_TRUE(ordered);
  EXPECT_EQ(received + queue.Dropped(), Count);
}

}  // namespace
