// Pauses, key waits, beeps and tempered notes, on the delay, the keyboard buffer
// and the tone driver.
#include "sound/notes.h"

#include <cmath>

#include "platform/pc/pc.h"
#include "sound/tone_driver.h"

namespace {

// The low 16 bits of x rounded to the nearest integer (halves away from zero).
uint16_t RoundLowWord(double x) {
  if (!std::isfinite(x)) return 0;
  double low = std::fmod(std::round(x), 65536.0);
  if (low < 0) low += 65536.0;
  return static_cast<uint16_t>(low);
}

}  // namespace

// 25 delay units of 40 us: one Pause unit is a millisecond. The product is taken in 16 bits.
void Pause(uint16_t ms) { SpinDelay(static_cast<uint16_t>(25 * ms)); }

void FlushKeys() {
  while (KeyWaiting()) TakeKey();
}

// The key that ends the wait stays in the buffer for the next screen's flush.
void WaitKey() {
  FlushKeys();
  while (!KeyWaiting()) {
  }
}

void ToneOn(uint16_t hz) { StartTone(hz); }
void ToneOff() { StopTone(); }

void Beep(uint16_t ms, uint16_t hz) {
  ToneOn(hz);
  Pause(ms);
  ToneOff();
}

// Note 10 of octave 0 is 440 Hz; each note number is a semitone, each octave a factor of 2.
// The duration counts thousands of Pause units, seconds when a Pause unit is a millisecond.
// Doubles give the same whole numbers as extended precision over every octave and note
// a caller can reach, and keep the browser's build free of software quad arithmetic.
void PlayNote(double duration, int16_t octave, uint8_t note) {
  int steps_below = 10 - static_cast<int>(note);
  double e = static_cast<double>(octave) - static_cast<double>(steps_below) / 12.0;
  uint16_t hz = RoundLowWord(440.0 * std::exp2(e));
  StartTone(hz);
  Pause(RoundLowWord(duration * 1000.0));
  StopTone();
}
