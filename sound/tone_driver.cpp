// Placeholder.
#include "sound/tone_driver.h"
#include "game/state.h"
#include "platform/pc.h"
void SoundInit() { FmPresent = false; }
void StartTone(uint16_t hz) { SpeakerOn(hz); }
void StopTone() { SpeakerOff(); }
void OplWrite(uint8_t, uint8_t) {}
uint8_t OplStatus() { return 0xFF; }
bool OplDetect() { return false; }
void OplReset() {}
void OplTone(uint16_t) {}
void OplSilence() {}
