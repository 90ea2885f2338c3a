#include "platform/pc/pc.h"

#include "platform/machine/machine.h"

uint32_t RandomSeed = 0;
uint16_t DelayLoopCount = 0;

namespace {
machine::Machine& M() { return machine::TheMachine(); }
constexpr uint32_t PitHz = 1193181;

// One number for one place in the program that looks at the keyboard.
uint64_t SiteOf(const PollSite& where) {
  uint64_t h = 1469598103934665603ull;
  for (uint64_t part : {static_cast<uint64_t>(reinterpret_cast<uintptr_t>(where.file_name())),
                        static_cast<uint64_t>(where.line()), static_cast<uint64_t>(where.column())})
    h = (h ^ part) * 1099511628211ull;
  return h;
}
}  // namespace

void StartConsole() {
  // The calibration counts passes of a short loop within one BIOS tick, at most 65535;
  // every processor this runs on reaches the limit, which gives 65535 div 55.
  DelayLoopCount = 65535 / 55;
}

uint8_t ReadScanCode(PollSite where) {
  M().Advance(machine::IoAccessNs);
  M().host().OnPoll(SiteOf(where));
  return M().keyboard.LastByte();
}

bool KeyWaiting(PollSite where) {
  M().Advance(machine::IoAccessNs);
  M().host().OnPoll(SiteOf(where));
  return M().keyboard.KeyWaiting();
}

uint8_t TakeKey() {
  while (!M().keyboard.BreakPending() && !KeyWaiting()) {
  }
  if (M().keyboard.BreakPending()) {
    M().keyboard.ClearBreak();
    ExitProgram(255);
  }
  return M().keyboard.TakeChar();
}

void SpinDelay(uint16_t units) {
  if (units == 0) return;
  M().host().Wait(uint64_t{units} * machine::NsPerDelayUnit);
}

void SpeakerOn(uint16_t hz) {
  if (hz <= 18) return;  // the PIT divisor would not fit in 16 bits
  auto divisor = static_cast<uint16_t>(PitHz / hz);
  // A wall-clock host brings machine time up to date, so the change is stamped with
  // the moment it really happens.
  M().host().Sync();
  M().speaker_divisor = divisor;
  M().speaker_on = true;
  M().EmitSound({M().Now(), machine::SoundEvent::SpeakerOn, 0, 0, divisor});
}

void SpeakerOff() {
  M().host().Sync();
  M().speaker_on = false;
  M().EmitSound({M().Now(), machine::SoundEvent::SpeakerOff, 0, 0, 0});
}

uint16_t RandomBelow(uint16_t n) {
  RandomSeed = RandomSeed * 134775813u + 1u;
  M().NoteActivity();
  return static_cast<uint16_t>((uint64_t{RandomSeed} * n) >> 32);
}

void SeedRandomFromClock() {
  machine::TimeOfDay t = M().host().Clock();
  RandomSeed = static_cast<uint32_t>(t.minute) | static_cast<uint32_t>(t.hour) << 8 |
               static_cast<uint32_t>(t.hundredths) << 16 | static_cast<uint32_t>(t.second) << 24;
  M().NoteActivity();
}

void* AllocBlock(uint16_t size) {
  void* block = M().Allocate(size);
  if (block == nullptr) ExitProgram(203);
  return block;
}

void ExitProgram(int code) { throw machine::ProgramExit{code}; }

void WriteConsoleLine(std::string_view text) { M().host().Console(text); }

uint8_t PortIn(uint16_t port) { return M().PortIn(port); }
void PortOut(uint16_t port, uint8_t value) { M().PortOut(port, value); }

void NoteToneOn(uint16_t hz) { M().host().ToneOn(hz); }
void NoteToneOff() { M().host().ToneOff(); }
void NoteLoopPass() { M().host().LoopPass(); }
