// The emulated PC the game runs on: screen, keyboard, speaker, OPL2, memory and a
// clock in nanoseconds of machine time. A host drives it (time, key events,
// display, audio); the game reaches it only through graph.h and pc.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/frame_buffer.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/opl2.h"
#include "platform/machine/screen_history.h"
#include "platform/machine/sound_event.h"

namespace machine {

constexpr uint16_t OplAddressPort = 0x388;
constexpr uint16_t OplDataPort = 0x389;
constexpr uint64_t NsPerDelayUnit = 40'000;  // one SpinDelay unit is 40 us
// Cost of one I/O port access on the ISA bus. It also gives the sound card's
// timer test (35 status reads plus one delay unit after starting an 80 us timer) its margin.
constexpr uint64_t IoAccessNs = 1'250;
// Conventional memory left to the program for AllocBlock.
constexpr size_t HeapBytes = 400 * 1024;

// Ends the program with an exit code (thrown by ExitProgram, caught by the host's caller).
struct ProgramExit {
  int code;
};
// Ends a run early on the host's own account (the scripted host's time limit).
struct RunStopped {};

struct TimeOfDay {
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};
// The time of day ns of machine time after start, wrapping at midnight.
TimeOfDay TimeOfDayAfter(const TimeOfDay& start, uint64_t ns);

// What a host supplies to the machine.
class Host {
 public:
  virtual ~Host() = default;
  // The program is about to start (the machine is switched on and prepared) and has
  // ended or been stopped. Hosts set up and wind down here.
  virtual void Begin() {}
  virtual void End() {}
  // The game looked at the keyboard (port read or buffer look) and is about to look
  // again; `site` tells apart the places in the program that look.
  virtual void OnPoll(uint64_t site) = 0;
  // The game waits ns of machine time.
  virtual void Wait(uint64_t ns) = 0;
  // The machine clock passed the time the host asked for with Machine::SetNextDue.
  virtual void OnDue() = 0;
  // Something is about to be stamped with machine time: a host on a clock of its
  // own brings machine time up to it first.
  virtual void Sync() {}
  virtual TimeOfDay Clock() = 0;
  virtual void Console(std::string_view line) = 0;
  // Diagnostic tone record (StartTone / StopTone of the driver).
  virtual void ToneOn(uint16_t /*hz*/) {}
  virtual void ToneOff() {}
  // Diagnostic: a pass of the game's main loop begins (its state is consistent here).
  virtual void LoopPass() {}
};

class Machine {
 public:
  Machine();
  // Back to the state of a PC just switched on: blank screen, no keys, silence, empty heap.
  void Reset();

  FrameBuffer screen;
  ScreenHistory history;  // what a viewer saw while the program drew in one instant
  Keyboard keyboard;
  Opl2 opl;
  bool opl_present = true;  // false: nothing answers 388h/389h, both read FFh
  uint16_t speaker_divisor = 0;
  bool speaker_on = false;

  uint64_t Now() const { return now_ns_; }
  // The graphics library's way to change the background color, so that the
  // history sees every change.
  void SetBackground(uint8_t color) {
    history.BeforeBackgroundChange(screen, color, now_ns_);
    screen.SetBackground(color);
  }
  // What a viewer sees at machine time t: the screen, or a picture of the history
  // while it plays back.
  const FrameBuffer& Shown(uint64_t t_ns) { return history.Shown(screen, t_ns); }
  // Moves machine time forward (never back), calling the host when a due time is passed.
  void Advance(uint64_t ns);
  void AdvanceTo(uint64_t t_ns) {
    if (t_ns > now_ns_) Advance(t_ns - now_ns_);
  }
  void SetNextDue(uint64_t t_ns) { next_due_ns_ = t_ns; }

  void AttachHost(Host* host) { host_ = host; }
  Host& host() { return *host_; }
  void AttachSound(SoundSink* sink) { sound_ = sink; }
  void EmitSound(const SoundEvent& event);

  uint8_t PortIn(uint16_t port);
  void PortOut(uint16_t port, uint8_t value);

  // nullptr when the heap is exhausted.
  void* Allocate(size_t bytes);
  size_t HeapUsed() const { return heap_used_; }

  // A counter that grows whenever anything visible or audible happens or a key event
  // arrives; a host that sees it unchanged between polls knows the game only polls.
  uint64_t Activity() const { return screen.changes + keyboard.Events() + sound_events_ + extra_activity_; }
  void NoteActivity() { ++extra_activity_; }

 private:
  uint64_t now_ns_ = 0;
  uint64_t next_due_ns_ = UINT64_MAX;
  Host* host_ = nullptr;
  SoundSink* sound_ = nullptr;
  uint64_t sound_events_ = 0;
  uint64_t extra_activity_ = 0;
  std::vector<std::unique_ptr<uint8_t[]>> blocks_;
  size_t heap_used_ = 0;
};

// The one machine of the process (inline: every pixel and port access goes through it).
inline Machine& TheMachine() {
  static Machine the_machine;
  return the_machine;
}

}  // namespace machine
