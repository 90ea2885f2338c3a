// A page for the browser host's tests: a wall clock of its own that moves on by a
// small step at every look (the program running) and by the length of every sleep
// (a timed sleep of the page ends a little late), page events (key presses, focus
// loss) that run at their times while the game sleeps, as a browser runs them, and
// a canvas that keeps what it was shown.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_web/page_calls.h"
#include "platform/machine/frame_buffer.h"

namespace web_test {

constexpr uint64_t Ms = 1'000'000;

// Thrown by the page's clock at its end, to stop a run of the game.
struct PageClosed {};

class FakePage final : public web_host::PageCalls {
 public:
  uint64_t now_ns = 0;
  uint64_t step_ns = 200;          // wall time each look at the clock costs
  uint64_t overshoot_ns = 0;       // how much longer than asked a timed sleep lasts
  uint64_t close_ns = UINT64_MAX;  // a sleep reaching this ends the run (PageClosed)
  int sleeps = 0;
  uint64_t slept_ns = 0;
  std::array<uint32_t, machine::ScreenWidth * machine::ScreenHeight> canvas{};
  std::vector<std::string> console;
  int fullscreen_toggles = 0;

  // An event of the page at wall time t_ns (events at one time run in the order given).
  void At(uint64_t t_ns, std::function<void()> event) { events_.emplace(t_ns, std::move(event)); }

  uint64_t NowNs() override { return now_ns += step_ns; }
  void Sleep(uint64_t ns, bool wake_on_input) override {
    ++sleeps;
    const uint64_t until = ns == Forever ? UINT64_MAX : now_ns + (ns == 0 ? 0 : ns + overshoot_ns);
    while (!events_.empty() && events_.begin()->first <= until) {
      const uint64_t t = std::max(now_ns, events_.begin()->first);
      slept_ns += t - now_ns;
      now_ns = t;
      while (!events_.empty() && events_.begin()->first <= t) {
        auto event = std::move(events_.begin()->second);
        events_.erase(events_.begin());
        event();
      }
      if (wake_on_input) return;  // the page's events end the sleep
    }
    if (until >= close_ns) {  // the page slept until it closed
      slept_ns += std::max(now_ns, close_ns) - now_ns;
      now_ns = std::max(now_ns, close_ns);
      throw PageClosed{};
    }
    slept_ns += until - now_ns;
    now_ns = until;
  }
  void ShowRows(const uint32_t* rgba, int first, int last) override {
    std::copy(rgba + first * machine::ScreenWidth, rgba + (last + 1) * machine::ScreenWidth,
              canvas.begin() + first * machine::ScreenWidth);
  }
  machine::TimeOfDay LocalTime() override { return {12, 0, 0, 0}; }
  void Console(std::string_view line) override { console.emplace_back(line); }
  void ToggleFullscreen() override { ++fullscreen_toggles; }

 private:
  std::multimap<uint64_t, std::function<void()>> events_;
};

}  // namespace web_test
