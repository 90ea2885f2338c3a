/*
 * Checks that sound written to disk block by block equals the same sound rendered in one piece,
 * and that sample counts stay right up to and far past the longest WAV. The helper takes events
 * through the steps a real output goes through: resolve the path, open the target, start the
 * writer, write, finish. Its bytes are then compared with an encoding made in memory.
 */
#include "tools/zemk-replay/sound_outputs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host_scripted/output_files.h"
#include "platform/machine/sound_render.h"
#include "tests/support/replay_run.h"
#include "tools/zemk-replay/output_target.h"

namespace {

constexpr uint64_t Ms = 1'000'000;

machine::SoundEvent Opl(uint64_t ns, uint8_t reg, uint8_t value) {
  return {ns, machine::SoundEvent::OplWrite, reg, value, 0};
}

std::string WavThroughWriter(const std::vector<machine::SoundEvent>& events, uint64_t end_ns) {
  test::TempDir dir;
  const std::string path = (dir.path() / "run.wav").string();
  replay::OutputTarget target;
  std::string error;
  EXPECT_TRUE(replay::ResolveOutput("--wav", path, target, error)) << error;
  EXPECT_TRUE(replay::OpenOutput(target, error)) << error;
  replay::OutputWriter writer(target);
  EXPECT_TRUE(writer.Start(error)) << error;
  // The file is read back only after Finish, because until then the output need not be complete
  // under its own name.
  EXPECT_TRUE(replay::WriteWav(events, end_ns, writer));
  EXPECT_TRUE(writer.Finish(error)) << error;
  return test::ReadFile(path);
}

TEST(SoundOutputs, WavRenderedInBlocksIsTheWholeRunRenderedAtOnce) {
  // An FM tone and a speaker tone whose changes fall on and beside the writer's
  // block boundaries (65536 samples, about 1365 ms).
  std::vector<machine::SoundEvent> events = {
      Opl(0, 0x20, 0x01),
      Opl(0, 0x40, 0x10),
      Opl(0, 0x60, 0xF0),
      Opl(0, 0x80, 0x77),
      Opl(0, 0x23, 0x01),
      Opl(0, 0x43, 0x00),
      Opl(0, 0x63, 0xF0),
      Opl(0, 0x83, 0x77),
      Opl(0, 0xA0, 0x98),
      Opl(10 * Ms, 0xB0, 0x31),
      Opl(1365 * Ms, 0xB0, 0x11),
      Opl(1366 * Ms, 0xB0, 0x31),
      {1365'333'333, machine::SoundEvent::SpeakerOn, 0, 0, 1193},
      {2'730'666'667, machine::SoundEvent::SpeakerOff, 0, 0, 0},
      Opl(2731 * Ms, 0xB0, 0x11),
  };
  // The extra 123,457 ns are 5.9 samples, so the end falls between two samples, and the third
  // block is only partly filled.
  const uint64_t end_ns = 3'000 * Ms + 123'457;
  const std::string expected = scripted::EncodeWav(machine::RenderOffline(events, end_ns), machine::SampleRate);
  // Skips the 44 header bytes. Two silent files would be equal and prove nothing.
  ASSERT_NE(expected.find_first_not_of('\0', 44), std::string::npos);  // there is sound
  EXPECT_EQ(WavThroughWriter(events, end_ns), expected);
  EXPECT_EQ(WavThroughWriter({}, 0), scripted::EncodeWav({}, machine::SampleRate));
}

// Multiplied out in 64 bits, 384,307,200 ms would wrap to about 1,526 samples and pass for a short
// file.
TEST(SoundOutputs, TheLongestWavFitsRiffAndNoSampleCountWraps) {
  EXPECT_EQ(replay::LongestWavMs(), 44'739'242u);  // about 12 h 25 min
  EXPECT_LE(replay::WavSamples(replay::LongestWavMs() * Ms), scripted::MaxWavSamples);
  EXPECT_GT(replay::WavSamples((replay::LongestWavMs() + 1) * Ms), scripted::MaxWavSamples);
  // Far beyond: end_ns * rate would pass 2^64.
  EXPECT_EQ(replay::WavSamples(384'307'200 * Ms), 384'307'200ull * 48);
  EXPECT_EQ(replay::WavSamples(1'000'000'000'000 * Ms), 1'000'000'000'000ull * 48);
  // A sample lasts 20,833.3 ns and the count rounds down, so one nanosecond decides between 0 and
  // 1.
  EXPECT_EQ(replay::WavSamples(20'833), 0u);
  EXPECT_EQ(replay::WavSamples(20'834), 1u);
}

}  // namespace
