// What a real-time front end (a desktop window, a browser page) gives the shared
// real-time host: the wall clock, its events, a way to sleep, and a screen.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/host_common/pc_keyboard.h"
#include "platform/machine/frame_buffer.h"
#include "platform/machine/machine.h"

namespace host {

// Where a front end reports the events it found.
class InputSink {
 public:
  virtual ~InputSink() = default;
  virtual void Key(const KeyInput& input) = 0;
  // The window lost the keyboard: no key may stay down.
  virtual void FocusLost() = 0;
  // The user closed the window.
  virtual void Quit() = 0;
};

class Frontend {
 public:
  virtual ~Frontend() = default;
  // Monotonic nanoseconds; the audio side uses the same clock.
  virtual uint64_t NowNs() = 0;
  // Handles every event waiting, reporting them to the sink. Cheap when there are none.
  virtual void PumpEvents(InputSink& sink) = 0;
  // Sleeps until an event may be waiting or the deadline (UINT64_MAX: none) has
  // passed; may wake early or up to a millisecond late.
  virtual void WaitEvents(uint64_t deadline_ns) = 0;
  // Sleeps until the deadline, not woken by events: the precise end of a timed wait.
  virtual void SleepUntil(uint64_t deadline_ns) = 0;
  // Shows the screen as it is now.
  virtual void Present(const machine::FrameBuffer& screen) = 0;
  // The window must be drawn again although the screen did not change (exposed, resized).
  virtual bool NeedsRedraw() = 0;
  // The time between two frames of the display.
  virtual uint64_t FrameNs() = 0;
  virtual void ToggleFullscreen() = 0;
  virtual machine::TimeOfDay LocalTime() = 0;
  // Machine time now runs `ns` behind this clock (NowNs() - ns): the sound side,
  // which plays machine time a fixed latency behind the clock, maps it so.
  virtual void MachineTimeBehind(int64_t /*ns*/) {}
  virtual void Console(std::string_view line) = 0;
};

}  // namespace host
