// Pauses, key waits, beeps and tempered notes.
#pragma once

#include <cstdint>

// Waits ms milliseconds (25 delay units each, the product taken in 16 bits).
void Pause(uint16_t ms);
void FlushKeys();
void WaitKey();
void ToneOn(uint16_t hz);
void ToneOff();
void Beep(uint16_t ms, uint16_t hz);
void PlayNote(double duration, int16_t octave, uint8_t note);
