#include "platform/host_common/realtime_host.h"

#include <algorithm>

namespace host {

bool IdleWatch::UnchangedRun::Step(uint64_t activity, int needed) {
  if (!seen || activity != last) {
    seen = true;
    last = activity;
    unchanged = 0;
    return false;
  }
  if (unchanged < needed) ++unchanged;
  return unchanged >= needed;
}

RealTimeHost::RealTimeHost(machine::Machine& machine, Frontend& frontend) : m_(machine), front_(frontend) {}

void RealTimeHost::Begin() {
  UseFineTimers();
  // Machine time starts with the wall clock, and every machine time step brings it
  // up to the wall clock (OnDue), so that sound events carry the time they happen.
  m_.AdvanceTo(front_.NowNs());
  m_.SetNextDue(0);
}

// What the game drew last stays on display, as on the PC, until the window goes
// (the quit prompt's Y clears the screen black just before the end).
void RealTimeHost::End() { PresentNow(); }

void RealTimeHost::OnDue() {
  if (in_due_) return;
  in_due_ = true;
  m_.AdvanceTo(front_.NowNs());
  m_.SetNextDue(m_.Now() + ClockCheckNs);
  in_due_ = false;
}

void RealTimeHost::Sync() { m_.AdvanceTo(front_.NowNs()); }

void RealTimeHost::Pump(uint64_t now) {
  last_pump_ns_ = now;
  pumped_ = true;
  front_.PumpEvents(*this);
}

void RealTimeHost::Key(const KeyInput& input) {
  const KeyAction action = router_.Route(input);
  switch (action.kind) {
    case KeyAction::Key: keys_.push_back({action.down ? PendingKey::Press : PendingKey::Release, action.key}); break;
    case KeyAction::CtrlBreak: keys_.push_back({PendingKey::Break, {}}); break;
    case KeyAction::ToggleFullscreen: front_.ToggleFullscreen(); break;
    case KeyAction::None: break;
  }
}

void RealTimeHost::FocusLost() {
  // No key stays down while the window cannot hear its release.
  router_.Reset();
  keys_.push_back({PendingKey::ReleaseAll, {}});
}

void RealTimeHost::Quit() { quit_ = true; }

void RealTimeHost::CheckQuit() const {
  if (quit_) throw machine::ProgramExit{255};  // the window was closed
}

void RealTimeHost::DeliverKeys(uint64_t now) {
  while (!keys_.empty() && now >= next_key_ns_) {
    const PendingKey k = keys_.front();
    keys_.pop_front();
    switch (k.kind) {
      case PendingKey::Press:
        m_.keyboard.KeyDown(k.key);
        typematic_.Pressed(k.key, m_.Now());
        break;
      case PendingKey::Release:
        m_.keyboard.KeyUp(k.key);
        typematic_.Released(k.key);
        break;
      case PendingKey::Break:
        m_.keyboard.CtrlBreak();
        typematic_.Stop();
        break;
      case PendingKey::ReleaseAll:
        m_.keyboard.ReleaseAll();
        typematic_.Stop();
        break;
    }
    next_key_ns_ = now + KeySpacingNs;
  }
  if (typematic_.NextNs() <= m_.Now()) typematic_.Fire(m_.keyboard);
}

// Nothing is shown before the program first draws: the window is black until then,
// and a black frame would only hold the first real picture back by a frame.
bool RealTimeHost::NeedsPresent() {
  if (m_.screen.changes == 0) return false;
  const machine::FrameBuffer& shown = Shown();
  return !presented_once_ || &shown != presented_source_ || shown.changes != presented_changes_ || front_.NeedsRedraw();
}

void RealTimeHost::Present(uint64_t now) {
  const machine::FrameBuffer& shown = Shown();
  front_.Present(shown);
  presented_source_ = &shown;
  presented_changes_ = shown.changes;
  presented_once_ = true;
  last_present_ns_ = now;
}

// A change is shown at once after a quiet spell, otherwise at the next frame.
void RealTimeHost::MaybePresent(uint64_t now) {
  if (NeedsPresent() && (!presented_once_ || now >= last_present_ns_ + front_.FrameNs())) Present(now);
}

void RealTimeHost::PresentNow() {
  if (NeedsPresent()) Present(front_.NowNs());
}

uint64_t RealTimeHost::NextDue(bool keys_may_go) {
  uint64_t due = UINT64_MAX;
  if (NeedsPresent()) due = presented_once_ ? last_present_ns_ + front_.FrameNs() : 0;
  // A history playing back shows its next picture then (machine time is wall time here).
  due = std::min(due, m_.history.NextChangeAfter(m_.screen, m_.Now()));
  if (keys_may_go) {
    if (!keys_.empty()) due = std::min(due, next_key_ns_);
    due = std::min(due, typematic_.NextNs());  // machine time is wall time here
  }
  return due;
}

void RealTimeHost::Sleep() {
  const uint64_t now = front_.NowNs();
  const uint64_t due = NextDue(true);
  if (due > now) front_.WaitEvents(due);
  const uint64_t woke = front_.NowNs();
  Pump(woke);
  m_.AdvanceTo(woke);
  MaybePresent(woke);
}

void RealTimeHost::OnPoll(uint64_t) {
  const uint64_t now = front_.NowNs();
  m_.AdvanceTo(now);
  gate_.Polled();
  if (!pumped_ || now >= last_pump_ns_ + ServiceNs) Pump(now);
  const bool keys_may_go = !gate_.InPass();
  if (keys_may_go) DeliverKeys(now);
  MaybePresent(now);
  CheckQuit();
  // Outside the play loop the game may sleep at any look: the key that wakes it is
  // handed to the next look, not to this one.
  if (keys_may_go && idle_.Poll(m_.Activity())) {
    Sleep();
    CheckQuit();
  }
}

void RealTimeHost::LoopPass() {
  uint64_t now = front_.NowNs();
  m_.AdvanceTo(now);
  gate_.PassBegins();
  if (!pumped_ || now >= last_pump_ns_ + ServiceNs) Pump(now);
  DeliverKeys(now);
  MaybePresent(now);
  CheckQuit();
  // The play loop sleeps only here, at the start of a pass, and the keys that came
  // meanwhile reach the keyboard before the pass looks at it.
  if (idle_.Pass(m_.Activity())) {
    Sleep();
    now = front_.NowNs();
    DeliverKeys(now);
    MaybePresent(now);
    CheckQuit();
  }
}

void RealTimeHost::Wait(uint64_t ns) {
  idle_.Waited();
  CheckQuit();
  const uint64_t target = std::max(m_.Now(), front_.NowNs()) + ns;
  for (;;) {
    uint64_t now = front_.NowNs();
    if (now >= target) break;
    if (!pumped_ || now >= last_pump_ns_ + ServiceNs) Pump(now);
    DeliverKeys(now);  // a key that arrives during a wait is seen at the next look
    MaybePresent(now);
    CheckQuit();
    now = front_.NowNs();
    if (now >= target) break;
    const uint64_t due = NextDue(true);
    if (target - now > ShortWaitNs) {
      // Asleep until an event or something due, the precise tail left for the end.
      if (due > now) front_.WaitEvents(std::min(due, target - PreciseTailNs));
      Pump(front_.NowNs());
    } else if (due < target && target - now > PreciseTailNs) {
      // A frame or a key falls due before the tail.
      if (due > now) front_.SleepUntil(due);
    } else {
      // The tail: sleep to just before the end, learnt from how late sleeps wake, then spin.
      if (target - now > margin_.Ns()) {
        const uint64_t asked = target - margin_.Ns();
        front_.SleepUntil(asked);
        margin_.Observe(asked, front_.NowNs());
      }
      while (front_.NowNs() < target) CpuRelax();
      break;
    }
  }
  m_.AdvanceTo(target);
}

machine::TimeOfDay RealTimeHost::Clock() { return front_.LocalTime(); }

void RealTimeHost::Console(std::string_view line) { front_.Console(line); }

}  // namespace host
