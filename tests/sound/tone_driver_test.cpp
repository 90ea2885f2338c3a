// The tone driver against the modelled chip and the speaker.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/state.h"
#include "platform/pc/pc.h"
#include "sound/tone_driver.h"
#include "tests/sound/sound_recorder.h"
#include "tests/support/test_host.h"

namespace {

using Writes = std::vector<std::pair<int, int>>;

class ToneDriverTest : public test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    M().AttachSound(&recorder);
  }
  void TearDown() override {
    M().AttachSound(nullptr);
    MachineTest::TearDown();
  }
  // SoundInit, then a clean record.
  void Init(bool chip) {
    // Must be set before SoundInit, whose chip detection settles FmPresent and with it where the
    // tones go.
    M().opl_present = chip;
    SoundInit();
    recorder.events.clear();
  }
  test::SoundRecorder recorder;
};

// The ten writes of one tone in order: four for each of the channel's two operators, then the low
// byte of the F-number, and last 0xB8 with the key-on bit (0x20), the block and the top two
// F-number bits. For 440 Hz, block 4 and F-number 577 (0x241) give 0x41 and 0x20 + 0x10 + 0x02 =
// 0x32.
Writes ToneWrites(int a8, int b8) {
  return {{0x32, 0x01}, {0x52, 0x10}, {0x72, 0xF0}, {0x92, 0x77}, {0x35, 0x01},
          {0x55, 0x00}, {0x75, 0xF0}, {0x95, 0x77}, {0xA8, a8},   {0xB8, b8}};
}

TEST_F(ToneDriverTest, StartToneWritesChannel8WithBlockAndFNumber) {
  struct Case {
    int hz, a8, b8;
  };
  // The pairs 64 and 65, and 128 and 129, lie on either side of a change of block; 0 and the
  // requests above 6243 show the clamping at both ends.
  const Case cases[] = {
      {440, 0x41, 0x32},                       // block 4, F-number 577
      {64, 0x9F, 0x26},                        // block 1, F-number 671
      {65, 0x55, 0x29},                        // block 2, F-number 341
      {128, 0x9F, 0x2A},                       // block 2, F-number 671
      {129, 0x52, 0x2D},                       // block 3, F-number 338
      {2049, 0x50, 0x3D},                      // block 7, F-number 336
      {0, 0x0A, 0x24},                         // taken as 1 Hz: block 1, F-number 10
      {1, 0x0A, 0x24},    {6243, 0xFF, 0x3F},  // block 7, F-number 1023
      {7902, 0xFF, 0x3F}, {65535, 0xFF, 0x3F},
  };
  Init(true);
  ASSERT_TRUE(FmPresent);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    recorder.events.clear();
    StartTone(static_cast<uint16_t>(c.hz));
    EXPECT_EQ(recorder.OplWrites(), ToneWrites(c.a8, c.b8));
  }
}

TEST_F(ToneDriverTest, EachRegisterWriteTakesFortyThreePortAccesses) {
  Init(true);
  StartTone(440);
  // The loop below compares neighbours, so this must stop the test first if the record is not the
  // ten writes of a single tone.
  ASSERT_EQ(recorder.events.size(), 10u);
  for (size_t i = 1; i < recorder.events.size(); ++i)
    EXPECT_EQ(recorder.events[i].time_ns - recorder.events[i - 1].time_ns, 43 * machine::IoAccessNs);
}

TEST_F(ToneDriverTest, SoundInitRunsTheTimerTestThenClearsEveryRegister) {
  M().opl_present = true;
  for (int reg = 0x01; reg <= 0xF5; ++reg) {  // leave something behind to be cleared
    // Written straight to the modelled chip rather than through the driver, so these writes are
    // not among the expected ones.
    M().opl.WriteAddress(static_cast<uint8_t>(reg));
    M().opl.WriteData(0x5A, 0);
  }
  SoundInit();
  EXPECT_TRUE(FmPresent);
  // The timer test: mask and reset the timer flags, load timer 1 with 0xFF, start it, then mask
  // and reset again so that no flag is left set.
  Writes expected = {{0x04, 0x60}, {0x04, 0x80}, {0x02, 0xFF}, {0x04, 0x21}, {0x04, 0x60}, {0x04, 0x80}};
  // Register 0x01 holds 0x20 while the others are cleared and is itself cleared last, which is why
  // the loop starts at 0x02.
  expected.emplace_back(0x01, 0x20);
  for (int reg = 0x02; reg <= 0xF5; ++reg) expected.emplace_back(reg, 0x00);
  expected.emplace_back(0x01, 0x00);
  EXPECT_EQ(recorder.OplWrites(), expected);
  for (int reg = 0x01; reg <= 0xF5; ++reg) EXPECT_EQ(M().opl.Register(static_cast<uint8_t>(reg)), 0) << reg;
}

TEST_F(ToneDriverTest, TimerTestPassesWhateverTheMachineTimeWhenItStarts) {
  M().opl_present = true;
  for (uint64_t offset = 0; offset < 400'000; offset += 7'919) {
    // The steps add up, since machine time is never set back, so the 51 passes start the detection
    // at different points of the chip's timer tick.
    M().Advance(offset);
    EXPECT_TRUE(OplDetect()) << "at " << M().Now();
  }
}

TEST_F(ToneDriverTest, WithoutTheChipTonesGoToTheSpeaker) {
  Init(false);
  EXPECT_FALSE(FmPresent);
  EXPECT_TRUE(recorder.OplWrites().empty());
  struct Case {
    int hz, divisor;
  };
  // Divisors are 1193181 / hz rounded down. 19 Hz is the lowest request whose divisor fits in 16
  // bits; 18 would need 66287.
  const Case cases[] = {{19, 62799}, {440, 2711}, {2000, 596}, {7902, 150}, {65535, 18}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    StartTone(static_cast<uint16_t>(c.hz));
    EXPECT_TRUE(M().speaker_on);
    EXPECT_EQ(M().speaker_divisor, c.divisor);
    StopTone();
    EXPECT_FALSE(M().speaker_on);
  }
  EXPECT_TRUE(recorder.OplWrites().empty());
}

TEST_F(ToneDriverTest, SpeakerIgnoresEighteenHertzAndBelow) {
  Init(false);
  // A tone is already sounding, so the checks can tell an ignored request from one that silences
  // the speaker or changes its pitch.
  StartTone(440);
  recorder.events.clear();
  for (int hz : {0, 1, 18}) {
    StartTone(static_cast<uint16_t>(hz));
    EXPECT_TRUE(M().speaker_on);
    EXPECT_EQ(M().speaker_divisor, 2711);
  }
  EXPECT_TRUE(recorder.events.empty());
}

TEST_F(ToneDriverTest, NewToneOnASoundingOneKeepsTheKeyOn) {
  Init(true);
  StartTone(440);
  StartTone(880);
  Writes writes = recorder.OplWrites();
  // The second tone repeats all ten writes, operators included, rather than just the pitch.
  ASSERT_EQ(writes.size(), 20u);
  for (const auto& [reg, value] : writes) {
    if (reg == 0xB8) {
      EXPECT_NE(value & 0x20, 0);  // never keyed off in between
    }
  }
  // 880 Hz has the same F-number as 440 Hz, one block higher, so the low byte does not change.
  EXPECT_EQ(M().opl.Register(0xA8), 0x41);
  EXPECT_EQ(M().opl.Register(0xB8), 0x36);  // block 5, F-number 577, key on
}

TEST_F(ToneDriverTest, StopToneKeysOffEveryTime) {
  Init(true);
  StartTone(440);
  recorder.events.clear();
  StopTone();
  StopTone();
  // The second call writes again although the key is already off. The value 0x00 clears the whole
  // of 0xB8, while 0xA8 is not touched.
  EXPECT_EQ(recorder.OplWrites(), (Writes{{0xB8, 0x00}, {0xB8, 0x00}}));
  EXPECT_EQ(M().opl.Register(0xA8), 0x41);  // the pitch stays; only the key is off
}

TEST_F(ToneDriverTest, HostLearnsEachRequestedToneBeforeItSounds) {
  for (bool chip : {true, false}) {
    SCOPED_TRACE(chip);
    // Both passes share one host, so the first pass's tones must go before the second is counted.
    host.ClearTones();
    Init(chip);
    uint64_t start = M().Now();
    StartTone(7902);
    StopTone();
    ASSERT_EQ(host.Tones().size(), 2u);
    EXPECT_EQ(host.Tones()[0].hz, 7902);  // the request, not the clamped value
    // Port accesses take machine time, so a time equal to start shows that the host was told
    // before the first of them.
    EXPECT_EQ(host.Tones()[0].time_ns, start);
    EXPECT_FALSE(host.Tones()[1].on);
  }
}

}  // namespace
