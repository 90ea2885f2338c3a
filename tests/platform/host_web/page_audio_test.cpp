// The page's sound: the host core's pump, which renders as the WAV does, behind a
// page's gesture and its resting output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/host_web/page_audio.h"
#include "platform/machine/sound_render.h"

namespace {

using machine::SoundEvent;

constexpr int Rate = 48000;
constexpr int BlockSamples = 2048;
constexpr uint64_t Ms = 1'000'000;

SoundEvent Opl(uint64_t t_ns, uint8_t reg, uint8_t value) { return {t_ns, SoundEvent::OplWrite, reg, value, 0}; }

// A note on channel 0: its instrument, its frequency and its key.
std::vector<SoundEvent> Note(uint64_t on_ns, uint64_t off_ns) {
  return {Opl(on_ns, 0x20, 0x01), Opl(on_ns, 0x40, 0x10), Opl(on_ns, 0x60, 0xF0), Opl(on_ns, 0x80, 0x77),
          Opl(on_ns, 0x23, 0x01), Opl(on_ns, 0x43, 0x00), Opl(on_ns, 0x63, 0xF0), Opl(on_ns, 0x83, 0x77),
          Opl(on_ns, 0xA0, 0x98), Opl(on_ns, 0xB0, 0x31), Opl(off_ns, 0xB0, 0x11)};
}

// The stream, block by block, asked for exactly on time, the first block one
// latency in (so that stream time is machine time); as 16-bit samples.
std::vector<int16_t> Play(web_host::PageAudio& audio, int blocks) {
  const uint64_t latency = static_cast<uint64_t>(BlockSamples) * 1'000'000'000 / Rate + 15 * Ms;
  std::vector<float> block(BlockSamples);
  std::vector<int16_t> out;
  for (int b = 0; b < blocks; ++b) {
    const uint64_t samples = static_cast<uint64_t>(b) * BlockSamples;
    audio.Fill(latency + samples / Rate * 1'000'000'000 + samples % Rate * 1'000'000'000 / Rate, block.data(),
               block.size());
    for (float v : block) out.push_back(static_cast<int16_t>(std::lround(v * 32768.0f)));
  }
  return out;
}

// The end of n samples, so that the offline render makes exactly n.
uint64_t EndOf(size_t n) { return (n * 1'000'000'000ull + Rate - 1) / Rate; }

int Peak(const std::vector<int16_t>& s) {
  int peak = 0;
  for (int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
  return peak;
}

TEST(PageAudio, PlaysWhatTheWavHolds) {
  web_host::PageAudio audio(BlockSamples);
  audio.Start(Rate);
  const std::vector<SoundEvent> events = Note(3 * Ms, 150 * Ms);
  for (const SoundEvent& e : events) audio.Push(e);
  const std::vector<int16_t> played = Play(audio, 5);
  const std::vector<int16_t> wav = machine::RenderOffline(events, EndOf(played.size()), Rate);
  ASSERT_EQ(played.size(), wav.size());
  EXPECT_GT(Peak(played), 1000);
  EXPECT_TRUE(played == wav) << "first difference at sample "
                             << (std::mismatch(played.begin(), played.end(), wav.begin()).first - played.begin());
}

TEST(PageAudio, NothingPlaysBeforeTheStart) {
  web_host::PageAudio audio(BlockSamples);
  for (const SoundEvent& e : Note(0, 900 * Ms)) audio.Push(e);
  std::vector<float> out(BlockSamples, 0.5f);
  EXPECT_TRUE(audio.Fill(0, out.data(), out.size()));
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
}

// The game set up its instruments and keyed a note before the page's first gesture:
// once the audio starts, the note sounds as the chip's registers say.
TEST(PageAudio, TheStateBeforeTheStartCarriesOver) {
  web_host::PageAudio early(BlockSamples);
  for (const SoundEvent& e : Note(0, 900 * Ms))
    if (e.time_ns == 0) early.Push(e);
  early.Push({0, SoundEvent::SpeakerOn, 0, 0, 1193});  // a 1 kHz speaker tone as well
  early.Start(Rate);
  const std::vector<int16_t> played = Play(early, 3);

  std::vector<SoundEvent> state;
  for (const SoundEvent& e : Note(0, 900 * Ms))
    if (e.time_ns == 0 && e.reg != 0xB0) state.push_back(e);
  state.push_back(Opl(0, 0xB0, 0x31));
  state.push_back({0, SoundEvent::SpeakerOn, 0, 0, 1193});
  const std::vector<int16_t> wav = machine::RenderOffline(state, EndOf(played.size()), Rate);
  ASSERT_EQ(played.size(), wav.size());
  EXPECT_GT(Peak(played), 1000);
  EXPECT_TRUE(played == wav);

  web_host::PageAudio silent(BlockSamples);
  silent.Start(Rate);
  EXPECT_LE(Peak(Play(silent, 3)), host::QuietWatch::QuietLevel);
}

// In silence the page may let its output rest; the next sound asks for it back, once.
TEST(PageAudio, RestsInSilenceAndWakesForTheNextSound) {
  web_host::PageAudio audio(BlockSamples);
  audio.Start(Rate);
  std::vector<float> out(BlockSamples);
  uint64_t wall = 100 * Ms;
  int blocks = 0;
  while (!audio.Fill(wall, out.data(), out.size())) {
    wall += 42 * Ms;
    ASSERT_LT(++blocks, 20) << "the silent stream never comes out as silence";
  }
  audio.Paused();
  EXPECT_FALSE(audio.TakeWake());
  for (const SoundEvent& e : Note(wall, wall + 100 * Ms)) audio.Push(e);
  EXPECT_TRUE(audio.TakeWake());
  EXPECT_FALSE(audio.TakeWake());
  EXPECT_FALSE(audio.Fill(wall + 42 * Ms, out.data(), out.size()));
}

}  // namespace

namespace {

TEST(PageAudio, HeldItIsSilentAndLetGoItSoundsTheStateReached) {
  web_host::PageAudio audio(BlockSamples);
  audio.Start(Rate);
  audio.Hold(true);
  // A note keyed on while the output is held, and never keyed off.
  for (const SoundEvent& e : Note(3 * Ms, 3 * Ms)) {
    if (e.reg == 0xB0 && e.value == 0x11) continue;
    audio.Push(e);
  }
  EXPECT_EQ(Peak(Play(audio, 3)), 0);
  audio.Paused();  // the page let the silent output rest
  audio.Hold(false);
  EXPECT_TRUE(audio.TakeWake());
  EXPECT_GT(Peak(Play(audio, 3)), 1000);
}

}  // namespace
