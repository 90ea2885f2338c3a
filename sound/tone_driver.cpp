// The tone driver: one tone at a time on channel 8 of an OPL2 FM synthesizer, or
// on the PC speaker when no synthesizer answers the timer test at start-up.
#include "sound/tone_driver.h"

#include "game/state.h"
#include "platform/pc/pc.h"

namespace {

struct OplPortPair {
  uint16_t AddressPort;
  uint16_t DataPort;
};
constexpr OplPortPair OplPorts{0x388, 0x389};

// Status reads after selecting a register and after storing a value: the chip's
// only pacing, since it needs time to take each access in.
constexpr int ReadsAfterAddress = 6;
constexpr int ReadsAfterData = 35;

constexpr uint8_t StatusFlags = 0xE0;
constexpr uint16_t HighestHz = 6243;  // keeps the F-number of block 7 within 10 bits

// Block for a clamped frequency: each doubles the range of the one before.
uint16_t BlockFor(uint16_t hz) {
  if (hz <= 64) return 1;
  if (hz <= 128) return 2;
  if (hz <= 256) return 3;
  if (hz <= 512) return 4;
  if (hz <= 1024) return 5;
  if (hz <= 2048) return 6;
  return 7;
}

}  // namespace

void OplWrite(uint8_t reg, uint8_t value) {
  PortOut(OplPorts.AddressPort, reg);
  for (int i = 0; i < ReadsAfterAddress; ++i) PortIn(OplPorts.AddressPort);
  PortOut(OplPorts.DataPort, value);
  for (int i = 0; i < ReadsAfterData; ++i) PortIn(OplPorts.AddressPort);
}

uint8_t OplStatus() { return PortIn(OplPorts.AddressPort); }

// The chip's timer test: timer 1 preset to FFh overflows 80 us after its start,
// which the status reads of the starting write plus one delay unit outlast.
bool OplDetect() {
  OplWrite(0x04, 0x60);  // mask both timers
  OplWrite(0x04, 0x80);  // clear the flags
  uint8_t s1 = OplStatus();
  OplWrite(0x02, 0xFF);  // timer 1 preset
  OplWrite(0x04, 0x21);  // start timer 1, timer 2 masked
  SpinDelay(1);
  uint8_t s2 = OplStatus();
  OplWrite(0x04, 0x60);
  OplWrite(0x04, 0x80);
  return (s1 & StatusFlags) == 0x00 && (s2 & StatusFlags) == 0xC0;
}

void OplReset() {
  OplWrite(0x01, 0x20);
  for (int reg = 0x02; reg <= 0xF5; ++reg) OplWrite(static_cast<uint8_t>(reg), 0x00);
  OplWrite(0x01, 0x00);
}

void OplTone(uint16_t hz) {
  if (hz < 1) hz = 1;
  if (hz > HighestHz) hz = HighestHz;
  uint16_t block = BlockFor(hz);
  // F-number = hz * 2^(20 - block) / 50000, rounded; the product is never a half.
  uint32_t scaled = uint32_t{hz} << (20 - block);
  auto fnumber = static_cast<uint16_t>((scaled + 25000) / 50000);
  auto word = static_cast<uint16_t>(fnumber | (block << 10));

  OplWrite(0x32, 0x01);  // modulator: multiplier 1
  OplWrite(0x52, 0x10);  // modulator: total level 16
  OplWrite(0x72, 0xF0);  // modulator: attack 15, decay 0
  OplWrite(0x92, 0x77);  // modulator: sustain 7, release 7
  OplWrite(0x35, 0x01);  // carrier: multiplier 1
  OplWrite(0x55, 0x00);  // carrier: full volume
  OplWrite(0x75, 0xF0);  // carrier: attack 15, decay 0
  OplWrite(0x95, 0x77);  // carrier: sustain 7, release 7
  OplWrite(0xA8, static_cast<uint8_t>(word & 0xFF));
  OplWrite(0xB8, static_cast<uint8_t>((word >> 8) | 0x20));  // key on
}

void OplSilence() { OplWrite(0xB8, 0x00); }  // key off: the note fades at release rate 7

void SoundInit() {
  FmPresent = OplDetect();
  if (FmPresent) OplReset();
}

void StartTone(uint16_t hz) {
  NoteToneOn(hz);
  if (FmPresent) {
    OplTone(hz);
  } else {
    SpeakerOn(hz);
  }
}

void StopTone() {
  NoteToneOff();
  if (FmPresent) {
    OplSilence();
  } else {
    SpeakerOff();
  }
}
