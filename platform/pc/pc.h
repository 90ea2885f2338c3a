// The PC and DOS services the game takes besides graphics: keyboard controller
// and BIOS keyboard buffer, calibrated delay, speaker, random numbers, memory,
// exit, console output and the I/O ports of the sound card.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/pc/poll_site.h"

extern uint32_t RandomSeed;      // 0 at program start
extern uint16_t DelayLoopCount;  // set once by the delay calibration

// Run-time start: clears the services' state and calibrates the delay loop.
void StartConsole();

// The byte last delivered by the keyboard controller (port 60h): make code
// while a key is down, make + 128 after its release. Does not wait or consume.
// `where` tells a host which look of the game's loop this is; callers leave it out.
uint8_t ReadScanCode(PollSite where = PollSite::current());
// True when the BIOS buffer holds a key or the second half of an extended key is pending.
bool KeyWaiting(PollSite where = PollSite::current());
// Next character, waiting if there is none; extended keys give 0, then their scan code.
// After Ctrl-Break the next call ends the program with exit code 255.
uint8_t TakeKey();

// Waits n delay units of 40 microseconds.
void SpinDelay(uint16_t units);

void SpeakerOn(uint16_t hz);
void SpeakerOff();

uint16_t RandomBelow(uint16_t n);
void SeedRandomFromClock();

// A block of size bytes that lives until the program ends; exit code 203 when memory runs out.
void* AllocBlock(uint16_t size);

[[noreturn]] void ExitProgram(int code);
void WriteConsoleLine(std::string_view text);

// I/O port access.
uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);

// Tells a recording host which tone the driver starts or stops; nothing happens on a real PC.
void NoteToneOn(uint16_t hz);
void NoteToneOff();
// Tells a checking host that a pass of the play loop begins; nothing happens on a real PC.
void NoteLoopPass();
