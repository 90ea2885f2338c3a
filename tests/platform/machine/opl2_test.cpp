// The chip model: address latch, register file, status register and timers.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/machine/opl2.h"

namespace {

constexpr uint64_t Us = 1'000;

class Opl2Test : public ::testing::Test {
 protected:
  void Write(uint8_t reg, uint8_t value, uint64_t now_ns) {
    chip.WriteAddress(reg);
    chip.WriteData(value, now_ns);
  }
  machine::Opl2 chip;
};

TEST_F(Opl2Test, DataGoesToTheLatchedRegister) {
  chip.WriteAddress(0xA8);
  EXPECT_EQ(chip.ReadStatus(0), 0);  // a status read leaves the latch alone
  EXPECT_EQ(chip.WriteData(0x41, 0), 0xA8);
  EXPECT_EQ(chip.WriteData(0x42, 0), 0xA8);  // the latch holds until the next address
  EXPECT_EQ(chip.Register(0xA8), 0x42);
  EXPECT_EQ(chip.Register(0xA9), 0);
}

TEST_F(Opl2Test, TimersOverflowAfterTheirCountsFromThePreset) {
  struct Case {
    uint8_t timer_reg, preset, start;
    uint64_t overflow_ns;
    uint8_t status;
  };
  const Case cases[] = {
      {0x02, 0xFF, 0x01, 80 * Us, 0xC0},
      {0x02, 0x00, 0x01, 256 * 80 * Us, 0xC0},
      {0x03, 0xFF, 0x02, 320 * Us, 0xA0},
      {0x03, 0xF0, 0x02, 16 * 320 * Us, 0xA0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "register " << int{c.timer_reg} << " preset " << int{c.preset});
    chip.Reset();
    const uint64_t start = 1'234'567;
    Write(c.timer_reg, c.preset, 0);
    Write(0x04, c.start, start);
    EXPECT_EQ(chip.ReadStatus(start + c.overflow_ns - 1), 0);
    EXPECT_EQ(chip.ReadStatus(start + c.overflow_ns), c.status);
    EXPECT_EQ(chip.ReadStatus(start + 10 * c.overflow_ns), c.status);  // stays set
  }
}

TEST_F(Opl2Test, BothTimersTogetherSetBothFlags) {
  Write(0x02, 0xFF, 0);
  Write(0x03, 0xFF, 0);
  Write(0x04, 0x03, 0);
  EXPECT_EQ(chip.ReadStatus(100 * Us), 0xC0);
  EXPECT_EQ(chip.ReadStatus(320 * Us), 0xE0);
}

TEST_F(Opl2Test, MaskedTimerSetsNoFlag) {
  Write(0x02, 0xFF, 0);
  Write(0x03, 0xFF, 0);
  Write(0x04, 0x63, 0);  // both started, both masked
  EXPECT_EQ(chip.ReadStatus(10'000 * Us), 0);
  Write(0x04, 0x23, 10'000 * Us);  // timer 1 unmasked: its next overflow counts
  EXPECT_EQ(chip.ReadStatus(10'080 * Us), 0xC0);
}

TEST_F(Opl2Test, FlagResetClearsFlagsAndLeavesTheTimersRunning) {
  Write(0x02, 0xFF, 0);
  Write(0x04, 0x01, 0);
  EXPECT_EQ(chip.ReadStatus(100 * Us), 0xC0);
  Write(0x04, 0x80, 100 * Us);  // the other bits of a flag reset do nothing
  EXPECT_EQ(chip.ReadStatus(100 * Us), 0);
  EXPECT_EQ(chip.ReadStatus(159 * Us), 0);
  EXPECT_EQ(chip.ReadStatus(160 * Us), 0xC0);  // reloaded after 80 us, overflows again at 160
}

TEST_F(Opl2Test, StoppedTimerNeverOverflowsAndRestartsFromThePreset) {
  Write(0x02, 0xFF, 0);
  Write(0x04, 0x01, 0);
  Write(0x04, 0x00, 50 * Us);
  EXPECT_EQ(chip.ReadStatus(1'000 * Us), 0);
  Write(0x02, 0xFE, 1'000 * Us);
  Write(0x04, 0x01, 1'000 * Us);
  EXPECT_EQ(chip.ReadStatus(1'159 * Us), 0);
  EXPECT_EQ(chip.ReadStatus(1'160 * Us), 0xC0);
}

TEST_F(Opl2Test, GameTimerTestSequence) {
  // The ports' timing: each access 1.25 us, 6 reads after an address, 35 after data.
  uint64_t now = 0;
  auto write = [&](uint8_t reg, uint8_t value) {
    chip.WriteAddress(reg);
    now += 7 * 1'250;
    chip.WriteData(value, now);
    now += 36 * 1'250;
  };
  write(0x04, 0x60);
  write(0x04, 0x80);
  EXPECT_EQ(chip.ReadStatus(now) & 0xE0, 0x00);
  now += 1'250;
  write(0x02, 0xFF);
  write(0x04, 0x21);
  now += 40 * Us;  // one delay unit
  EXPECT_EQ(chip.ReadStatus(now) & 0xE0, 0xC0);
}

}  // namespace
