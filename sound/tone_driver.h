// One tone at a time on channel 8 of an OPL2, or on the PC speaker when no chip answers.
#pragma once

#include <cstdint>

void SoundInit();
void StartTone(uint16_t hz);
void StopTone();

void OplWrite(uint8_t reg, uint8_t value);
uint8_t OplStatus();
bool OplDetect();
void OplReset();
void OplTone(uint16_t hz);
void OplSilence();
