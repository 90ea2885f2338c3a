// The browser as a front end of the shared real-time host: the page's clock, the
// key and focus events the page handed over while the game slept, sleeps that
// hand control back to the page, and the canvas. The page delivers its events only
// while the game sleeps (it runs them then), and the host takes them at its next
// look (PumpEvents).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/host_common/frontend.h"
#include "platform/host_common/screen_blit.h"
#include "platform/host_web/page_calls.h"

namespace web_host {

class PageFrontend final : public host::Frontend {
 public:
  static constexpr uint64_t FramePeriodNs = 16'666'667;

  // clock: the time of day at machine time 0; without it the page's local time.
  PageFrontend(PageCalls& page, machine::Machine& machine, std::optional<machine::TimeOfDay> clock = std::nullopt);

  // From the page, while the game sleeps.
  void Key(const host::KeyInput& input) { events_.push_back({false, input}); }
  void FocusLost() { events_.push_back({true, {}}); }
  // From now on this clock reads the machine's current time (a key script's run
  // handing over to the player).
  void ContinueFromMachineTime();
  void MachineTimeBehind(int64_t ns) override { machine_behind_ns_ = ns; }
  // The clock the sound plays machine time by.
  uint64_t SoundNowNs() {
    const int64_t t = static_cast<int64_t>(NowNs()) - machine_behind_ns_;
    return t < 0 ? 0 : static_cast<uint64_t>(t);
  }

  // host::Frontend
  uint64_t NowNs() override;
  void PumpEvents(host::InputSink& sink) override;
  void WaitEvents(uint64_t deadline_ns) override;
  void SleepUntil(uint64_t deadline_ns) override;
  void Present(const machine::FrameBuffer& screen) override;
  bool NeedsRedraw() override { return false; }
  uint64_t FrameNs() override { return FramePeriodNs; }
  void ToggleFullscreen() override { page_.ToggleFullscreen(); }
  machine::TimeOfDay LocalTime() override;
  void Console(std::string_view line) override { page_.Console(line); }

  // The RGBA frame as the canvas last got it (for tests).
  const uint32_t* Pixels() const { return pixels_.data(); }

 private:
  struct Event {
    bool focus_lost;
    host::KeyInput key;
  };

  PageCalls& page_;
  machine::Machine& m_;
  std::optional<machine::TimeOfDay> clock_;
  int64_t offset_ns_ = 0;  // added to the page's clock
  int64_t machine_behind_ns_ = 0;
  std::vector<Event> events_;  // the few that came since the last pump
  host::ShownScreen shown_;
  std::vector<uint32_t> pixels_;  // the canvas's RGBA frame
};

}  // namespace web_host
