#include "platform/host_common/paced_replay.h"

namespace host {

namespace {

// Polls are cheap: the clock is looked at every so many.
constexpr unsigned PollsPerLook = 256;
// While the run is behind the wall clock, the page still gets to paint this often.
constexpr uint64_t YieldNs = 16'000'000;

}  // namespace

PacedReplayHost::PacedReplayHost(machine::Machine& machine, scripted::ScriptedHost& script, RealTimeHost& live,
                                 Frontend& front, uint64_t handover_ns)
    : m_(machine), script_(script), live_host_(live), front_(front), handover_ns_(handover_ns) {}

void PacedReplayHost::Begin() {
  origin_ns_ = front_.NowNs() - m_.Now();
  live_host_.PaceFromHere();  // what it shows meanwhile is paced as the replay is
  last_yield_ns_ = m_.Now();
  script_.Begin();
}

// A run stopped at its time limit shows that moment when the wall clock reaches it.
// The page sleeps for it here, after the stop has unwound the program, and never
// while the stop is thrown: it is thrown from inside the machine's calls, which
// cannot sleep there (ports/web/CMakeLists.txt).
void PacedReplayHost::End() {
  if (live_) return live_host_.End();
  script_.End();
  if (script_.Stopped()) HoldToWall(false);
  live_host_.PresentNow();
}

uint64_t PacedReplayHost::HoldToWall(bool watch) {
  for (;;) {
    const uint64_t wall = front_.NowNs() - origin_ns_;
    if (m_.Now() <= wall) return wall;
    live_host_.PresentNow();
    if (watch) live_host_.Watch();
    front_.SleepUntil(origin_ns_ + m_.Now());
    last_yield_ns_ = wall;
  }
}

void PacedReplayHost::KeepPace() {
  // A key the player presses takes the game over at once.
  if (m_.Now() >= handover_ns_ || live_host_.KeyPressedWhileWatched()) {
    live_ = true;
    live_host_.Begin();  // it runs on from this machine time
    return;
  }
  const uint64_t wall = HoldToWall(true);
  if (wall >= last_yield_ns_ + YieldNs) {
    live_host_.PresentNow();
    front_.WaitEvents(front_.NowNs());  // the page paints meanwhile
    live_host_.Watch();
    last_yield_ns_ = wall;
  }
}

void PacedReplayHost::OnPoll(uint64_t site) {
  if (live_) return live_host_.OnPoll(site);
  script_.OnPoll(site);
  if (++polls_ % PollsPerLook == 0) KeepPace();
}

void PacedReplayHost::Wait(uint64_t ns) {
  if (live_) return live_host_.Wait(ns);
  script_.Wait(ns);
  KeepPace();
}

void PacedReplayHost::OnDue() {
  if (live_) return live_host_.OnDue();
  script_.OnDue();
}

void PacedReplayHost::LoopPass() {
  if (live_) return live_host_.LoopPass();
  script_.LoopPass();
}

machine::TimeOfDay PacedReplayHost::Clock() { return live_ ? live_host_.Clock() : script_.Clock(); }

void PacedReplayHost::Console(std::string_view line) { front_.Console(line); }

void PacedReplayHost::ToneOn(uint16_t hz) {
  if (!live_) script_.ToneOn(hz);
}

void PacedReplayHost::ToneOff() {
  if (!live_) script_.ToneOff();
}

}  // namespace host
