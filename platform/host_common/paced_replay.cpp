#include "platform/host_common/paced_replay.h"

#include <algorithm>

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
  Rebase();
  live_host_.PaceFromHere();  // what it shows meanwhile is paced as the replay is
  last_yield_ns_ = base_wall_ns_;
  script_.Begin();
  // The program's idle stretches are passed over up to the end of each quiet stretch
  // at most, where the pace takes over again.
  for (const Stretch& s : quiet_) script_.WakeAt(s.to_ns);
}

void PacedReplayHost::Rebase() {
  base_wall_ns_ = front_.NowNs();
  base_machine_ns_ = m_.Now();
}

void PacedReplayHost::SetSpeed(unsigned factor) {
  if (factor == 0 || factor == speed_) return;
  // The run goes on from where it is now (the paced moment, or the program's own if it
  // is behind), at the new speed.
  const uint64_t wall = front_.NowNs();
  base_machine_ns_ = std::min(Paced(wall), m_.Now());
  base_wall_ns_ = wall;
  speed_ = factor;
}

uint64_t PacedReplayHost::PlayedNs() {
  if (live_) return m_.Now();
  return std::min(m_.Now(), Paced(front_.NowNs()));
}

void PacedReplayHost::HandOverNow() {
  if (live_ || m_.Now() >= handover_ns_) return;
  handover_ns_ = m_.Now();
  handed_over_early_ = true;
}

const PacedReplayHost::Stretch* PacedReplayHost::Skipping() const {
  if (!skip_) return nullptr;
  const uint64_t now = m_.Now();
  for (const Stretch& s : quiet_) {
    if (now < s.from_ns) return nullptr;
    if (now < s.to_ns) return &s;
  }
  return nullptr;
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

void PacedReplayHost::HoldToWall(bool watch) {
  for (;;) {
    const uint64_t wall = front_.NowNs();
    const uint64_t paced = Paced(wall);
    // A skip starts when the paced moment reaches the stretch, even if the program is
    // already further on.
    const Stretch* skip = Skipping();
    if (skip && paced >= skip->from_ns) return Rebase();
    const uint64_t until = skip ? skip->from_ns : m_.Now();
    if (until <= paced || m_.Now() >= handover_ns_) return;
    live_host_.PresentNow();
    if (watch) {
      live_host_.Watch();
      if (live_host_.KeyPressedWhileWatched()) return;
    }
    front_.WaitEvents(wall + (until - paced + speed_ - 1) / speed_);
    last_yield_ns_ = wall;
  }
}

void PacedReplayHost::KeepPace() {
  if (m_.Now() < handover_ns_) HoldToWall(true);
  // A key the player presses takes the game over at once.
  if (m_.Now() >= handover_ns_ || live_host_.KeyPressedWhileWatched()) {
    live_ = true;
    // Taken early, the keys the script holds down are let go, as when the window loses the keyboard.
    if (handed_over_early_) m_.keyboard.ReleaseAll();
    live_host_.Begin();  // it runs on from this machine time
    return;
  }
  const uint64_t wall = front_.NowNs();
  if (wall >= last_yield_ns_ + YieldNs) {
    live_host_.PresentNow();
    front_.WaitEvents(wall);  // the page paints meanwhile
    live_host_.Watch();
    last_yield_ns_ = wall;
  }
}

void PacedReplayHost::OnPoll(uint64_t site) {
  if (live_) return live_host_.OnPoll(site);
  const uint64_t before = m_.Now();
  script_.OnPoll(site);
  // After a jump over idle polls the pace is kept at once, before the key that ends
  // the jump arrives: a viewer taking the keys meanwhile takes them before it.
  if (++polls_ % PollsPerLook == 0 || m_.Now() > before + YieldNs) KeepPace();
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
