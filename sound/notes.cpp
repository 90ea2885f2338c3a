// Placeholder.
#include "sound/notes.h"
#include "platform/pc.h"
#include "sound/tone_driver.h"
void Pause(uint16_t n) { SpinDelay(static_cast<uint16_t>(25 * n)); }
void FlushKeys() { while (KeyWaiting()) TakeKey(); }
void WaitKey() { FlushKeys(); while (!KeyWaiting()) {} }
void ToneOn(uint16_t hz) { StartTone(hz); }
void ToneOff() { StopTone(); }
void Beep(uint16_t n, uint16_t hz) { ToneOn(hz); Pause(n); ToneOff(); }
void PlayNote(double, int16_t, uint8_t) {}
