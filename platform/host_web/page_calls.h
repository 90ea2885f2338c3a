// What the browser front end needs from the page: a clock, a way to hand control
// back to the page for a while, the canvas and the rest. browser_page.cpp makes
// them of the page's JavaScript; tests make them on a clock of their own.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/machine/machine.h"

namespace web_host {

class PageCalls {
 public:
  virtual ~PageCalls() = default;
  // A sleep's length that only an event ends.
  static constexpr uint64_t Forever = UINT64_MAX;

  // Monotonic wall time in nanoseconds.
  virtual uint64_t NowNs() = 0;
  // Lets the page run (its events, painting, sound) for up to ns; with
  // wake_on_input, returns sooner once a key or focus event has arrived. 0: just
  // let the page run what is waiting; Forever: until an event (with wake_on_input).
  virtual void Sleep(uint64_t ns, bool wake_on_input) = 0;
  // Puts rows first..last (inclusive) of a 640 x 480 RGBA frame on the canvas.
  virtual void ShowRows(const uint32_t* rgba, int first, int last) = 0;
  // The local time of day.
  virtual machine::TimeOfDay LocalTime() = 0;
  virtual void Console(std::string_view line) = 0;
  virtual void ToggleFullscreen() = 0;
};

}  // namespace web_host
