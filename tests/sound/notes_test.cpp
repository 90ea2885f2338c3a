// Pauses, key waits, beeps and tempered notes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "game/state.h"
#include "platform/pc/pc.h"
#include "sound/notes.h"
#include "sound/tone_driver.h"
#include "tests/support/test_host.h"

namespace {

// Exercises the sound and keyboard-wait routines on the simulated machine and compares the results
// exactly, since time there is simulated. The fixture starts each test on the speaker; note tests
// go through one helper that reads pitch and length from the host's tone record, while the chip
// test switches the machine over and reads its registers instead. The key tests work on the
// machine's keyboard buffer.
constexpr uint64_t Ms = 1'000'000;

class NotesTest : public test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // Set before SoundInit, which has to see the flag; the chip test changes it and therefore
    // calls SoundInit again.
    M().opl_present = false;
    SoundInit();  // tones on the speaker: no port time inside a note
  }
  // Time between the tone's start and its stop, and the tone asked for.
  void PlayAndMeasure(double duration, int16_t octave, uint8_t note, int& hz, uint64_t& length_ns) {
    // Drops the tones of earlier cases, so that exactly one start and one stop remain to index.
    host.ClearTones();
    PlayNote(duration, octave, note);
    const auto& tones = host.Tones();
    // A failed assertion leaves only this helper; the caller goes on with the zeros it passed in.
    ASSERT_EQ(tones.size(), 2u);
    hz = tones[0].hz;
    EXPECT_FALSE(tones[1].on);
    length_ns = tones[1].time_ns - tones[0].time_ns;
  }
};

TEST_F(NotesTest, PauseIsTwentyFiveDelayUnitsInSixteenBits) {
  struct Case {
    uint16_t n;
    uint64_t ns;
  };
  // One unit of n is 25 delay units, or 1 ms. For 2622 the product is 65550, which wraps to 14
  // delay units, so the longer request gives the far shorter pause.
  const Case cases[] = {
      {0, 0},
      {1, 1 * Ms},
      {1000, 1000 * Ms},
      {2621, 65525 * machine::NsPerDelayUnit},
      {2622, (25 * 2622 - 65536) * machine::NsPerDelayUnit},  // the product wraps
  };
  for (const Case& c : cases) {
    uint64_t start = M().Now();
    Pause(c.n);
    EXPECT_EQ(M().Now() - start, c.ns) << c.n;
  }
}

TEST_F(NotesTest, PlayNoteSoundsTheTemperedScale) {
  struct Case {
    int16_t octave;
    uint8_t note;
    int hz;
  };
  // Note 10 of octave 0 is 440 Hz and twelve notes double the pitch: note 1 lies nine steps lower,
  // 440 / 2^(9/12) = 262.
  const Case cases[] =
      {
          {0, 0, 247},   {0, 1, 262},  {0, 2, 277},  {0, 5, 330},   {0, 9, 415},
          {0, 10, 440},  {0, 11, 466}, {0, 12, 494}, {-1, 1, 131},  {-3, 0, 31},
          {-2, 5, 82},   {1, 10, 880}, {3, 1, 2093}, {4, 12, 7902}, {3, 13, 4186},  // numbers above 12 go on upward
          {20, 10, 0},  // 440 * 2^20 = 461373440: its low 16 bits are 0
          {6, 1, 16744},
      };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "octave " << c.octave << " note " << int{c.note});
    int hz = 0;
    uint64_t length = 0;
    PlayAndMeasure(0.01, c.octave, c.note, hz, length);
    EXPECT_EQ(hz, c.hz);
    EXPECT_EQ(length, 10 * Ms);
  }
}

// The tone asked for is the extended-precision tempered frequency rounded, over every
// octave a caller could use and every note number from far below to far above the octave.
TEST_F(NotesTest, PlayNoteRoundsAsExtendedPrecisionWould) {
  for (int16_t octave = -12; octave <= 20; ++octave) {
    for (int note = 0; note <= 40; ++note) {
      long double e = octave - static_cast<long double>(10 - note) / 12.0L;
      long double exact = std::round(440.0L * std::exp2(e));
      int want = static_cast<int>(std::fmod(exact, 65536.0L));
      int hz = 0;
      uint64_t length = 0;
      PlayAndMeasure(0.01, octave, static_cast<uint8_t>(note), hz, length);
      ASSERT_EQ(hz, want) << "octave " << octave << " note " << note;
    }
  }
}

TEST_F(NotesTest, PlayNoteLastsItsDurationInThousandsOfPauseUnits) {
  struct Case {
    double duration;
    uint64_t ns;
  };
  // The duration times 1000 is rounded to whole Pause units: 0.0004 gives 0.4, hence 0, yet the
  // tone is still started and stopped.
  const Case cases[] = {
      {0.24, 240 * Ms}, {0.01, 10 * Ms}, {0.48, 480 * Ms}, {0.0004, 0}, {0.0016, 2 * Ms},  // 1.6 rounds up
      {65.537, 1 * Ms},  // 65537 Pause units: low 16 bits 1
  };
  for (const Case& c : cases) {
    int hz = 0;
    uint64_t length = 0;
    PlayAndMeasure(c.duration, -1, 1, hz, length);
    EXPECT_EQ(hz, 131);
    EXPECT_EQ(length, c.ns) << c.duration;
  }
}

TEST_F(NotesTest, BeepSoundsForItsPauseAndLeavesTheToneOff) {
  uint64_t start = M().Now();
  Beep(30, 2000);
  const auto& tones = host.Tones();
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_EQ(tones[0].hz, 2000);
  EXPECT_EQ(tones[0].time_ns, start);
  EXPECT_EQ(tones[1].time_ns, start + 30 * Ms);
  EXPECT_FALSE(M().speaker_on);
}

TEST_F(NotesTest, PlayNoteOnTheChipSoundsForItsWholePause) {
  M().opl_present = true;
  SoundInit();
  ASSERT_TRUE(FmPresent);
  uint64_t start = M().Now();
  PlayNote(0.24, -1, 1);
  // Ten register writes to start, one to stop, around 240 ms of pause.
  EXPECT_EQ(M().Now() - start, 240 * Ms + 11 * 43 * machine::IoAccessNs);
  EXPECT_EQ(M().opl.Register(0xB8), 0);
  // 343 is 0x157; this register holds only its low byte, 0x57. The upper bits share 0xB8 with the
  // block and key-on bit, and read 0 once the note has stopped.
  EXPECT_EQ(M().opl.Register(0xA8), 0x57);  // 131 Hz: block 3, F-number 343
}

const machine::KeyCode KeyA{30, false};
const machine::KeyCode KeyRight{77, true};

TEST_F(NotesTest, FlushKeysEmptiesTheBufferWithBothHalvesOfArrows) {
  FlushKeys();  // nothing waiting: returns at once
  M().keyboard.KeyDown(KeyA);
  // An arrow key puts two characters in the buffer, 0 and then its scan code, so flushing one
  // character per key would leave 77 behind.
  M().keyboard.KeyDown(KeyRight);
  FlushKeys();
  EXPECT_FALSE(M().keyboard.KeyWaiting());
}

TEST_F(NotesTest, WaitKeyDiscardsWaitingKeysAndLeavesTheNewOneInTheBuffer) {
  M().keyboard.KeyDown(KeyA);
  M().keyboard.KeyUp(KeyA);
  const uint64_t pressed = M().Now() + Ms;
  host.Press(KeyRight, pressed);
  WaitKey();
  // Not an exact time: the wait may notice the key somewhat after it goes down.
  EXPECT_GE(M().Now(), pressed);
  ASSERT_TRUE(M().keyboard.KeyWaiting());
  EXPECT_EQ(M().keyboard.TakeChar(), 0);  // the arrow, not the discarded A
  EXPECT_EQ(M().keyboard.TakeChar(), 77);
}

}  // namespace
