/*
 * Turns the page's calls into the clock, input, picture and time of day of a front end. Machine
 * time is the page's clock plus offset_ns_, and both waits turn deadlines on that scale into
 * durations for Sleep. Input waits in events_ until PumpEvents hands it to the sink, so WaitEvents
 * returns at once while some is queued.
 */
#include "platform/host_web/page_frontend.h"

namespace web_host {

namespace {

// 0xRRGGBB as the bytes R, G, B, 255 of a little-endian word, as ImageData holds them.
constexpr uint32_t Rgba(uint32_t rgb) { return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF); }

}  // namespace

PageFrontend::PageFrontend(PageCalls& page, machine::Machine& machine, std::optional<machine::TimeOfDay> clock)
    : page_(page), m_(machine), clock_(clock), pixels_(machine::ScreenWidth * machine::ScreenHeight) {}

// With the machine at 5 s and the page's clock at 12 s the offset is -7 s, so NowNs goes on from 5
// s.
void PageFrontend::ContinueFromMachineTime() {
  offset_ns_ = static_cast<int64_t>(m_.Now()) - static_cast<int64_t>(page_.NowNs());
}

uint64_t PageFrontend::NowNs() {
  const int64_t now = static_cast<int64_t>(page_.NowNs()) + offset_ns_;
  return now < 0 ? 0 : static_cast<uint64_t>(now);
}

void PageFrontend::PumpEvents(host::InputSink& sink) {
  while (!events_.empty()) {
    // Copied and removed first, so a sink that causes more input to be queued cannot invalidate
    // it.
    const Event e = events_.front();
    events_.erase(events_.begin());
    if (e.focus_lost)
      sink.FocusLost();
    else
      sink.Key(e.key);
  }
}

// With nothing due, the page sleeps until an event: no timer wakes a still screen.
void PageFrontend::WaitEvents(uint64_t deadline_ns) {
  if (!events_.empty()) return;
  if (deadline_ns == UINT64_MAX) {
    page_.Sleep(PageCalls::Forever, true);
    return;
  }
  const uint64_t now = NowNs();
  page_.Sleep(deadline_ns > now ? deadline_ns - now : 0, true);
}

void PageFrontend::SleepUntil(uint64_t deadline_ns) {
  const uint64_t now = NowNs();
  if (deadline_ns > now) page_.Sleep(deadline_ns - now, false);
}

void PageFrontend::Present(const machine::FrameBuffer& screen) {
  const host::ShownScreen::Rows rows = shown_.Update(screen);
  if (rows.empty()) return;
  host::PixelColors colors{};
  for (size_t i = 0; i < colors.size(); ++i) colors[i] = Rgba(machine::StandardColors[i == 0 ? screen.background : i]);
  const host::PixelTarget target{pixels_.data(), machine::ScreenWidth, machine::ScreenWidth, machine::ScreenHeight};
  host::DrawRows(screen, colors, target, host::Viewport{}, rows.first, rows.last);
  page_.ShowRows(pixels_.data(), rows.first, rows.last);
}

machine::TimeOfDay PageFrontend::LocalTime() {
  // A given clock advances with machine time, not with the page's.
  if (clock_) return machine::TimeOfDayAfter(*clock_, m_.Now());
  return page_.LocalTime();
}

}  // namespace web_host
