// Pauses, key waits, beeps and tempered notes.
#pragma once

#include <cstdint>

void Pause(uint16_t n);
void FlushKeys();
void WaitKey();
void ToneOn(uint16_t hz);
void ToneOff();
void Beep(uint16_t n, uint16_t hz);
void PlayNote(double duration, int16_t octave, uint8_t note);
