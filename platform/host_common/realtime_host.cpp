#include "platform/host_common/realtime_host.h"

#include <algorithm>
#include <optional>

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

// An event is stamped with the moment it happened where the front end knows it,
// otherwise with the pump that found it (within a service period of its arrival,
// or woken by it). The keyboard's own repeat runs from that moment, as a PC
// keyboard's runs from the press.
void RealTimeHost::Key(const KeyInput& input) {
  const uint64_t at =
      std::max(last_key_at_ns_, input.at_ns != 0 ? std::min(input.at_ns, last_pump_ns_) : last_pump_ns_);
  last_key_at_ns_ = at;
  const KeyAction action = router_.Route(input);
  switch (action.kind) {
    case KeyAction::Key:
      if (at > 0) QueueRepeat(at - 1);  // a repeat due by the same moment loses to the key event
      if (action.down) {
        typematic_.Pressed(action.key, at);
        keys_.push_back({PendingKey::Press, action.key});
      } else {
        typematic_.Released(action.key);
        keys_.push_back({PendingKey::Release, action.key});
      }
      break;
    case KeyAction::CtrlBreak:
      typematic_.Stop();
      keys_.push_back({PendingKey::Break, {}});
      break;
    case KeyAction::ToggleFullscreen: front_.ToggleFullscreen(); break;
    case KeyAction::None: break;
  }
}

void RealTimeHost::FocusLost() {
  // No key stays down while the window cannot hear its release.
  router_.Reset();
  typematic_.Stop();
  keys_.push_back({PendingKey::ReleaseAll, {}});
}

void RealTimeHost::Quit() { quit_ = true; }

void RealTimeHost::CheckQuit() const {
  if (quit_) throw machine::ProgramExit{255};  // the window was closed
}

void RealTimeHost::QueueRepeat(uint64_t now) {
  if (const std::optional<machine::KeyCode> key = typematic_.TakeDue(now)) keys_.push_back({PendingKey::Repeat, *key});
}

void RealTimeHost::DeliverKeys(uint64_t now) {
  QueueRepeat(last_pump_ns_);  // the keys are known to be down up to the last pump
  while (!keys_.empty() && now >= next_key_ns_) {
    const PendingKey k = keys_.front();
    keys_.erase(keys_.begin());
    switch (k.kind) {
      case PendingKey::Press: m_.keyboard.KeyDown(k.key); break;
      case PendingKey::Repeat: m_.keyboard.KeyDown(k.key, true); break;
      case PendingKey::Release: m_.keyboard.KeyUp(k.key); break;
      case PendingKey::Break: m_.keyboard.CtrlBreak(); break;
      case PendingKey::ReleaseAll: m_.keyboard.ReleaseAll(); break;
    }
    next_key_ns_ = now + KeySpacingNs;
  }
}

uint64_t RealTimeHost::Service(bool keys_may_go) {
  const uint64_t now = front_.NowNs();
  m_.AdvanceTo(now);
  // A repeat falling due is sent only once the events up to then are in: its key may have gone up.
  if (!pumped_ || now >= last_pump_ns_ + ServiceNs || now >= typematic_.NextNs()) Pump(now);
  // Keys pressed while the screen still shows the program's drawing came, on the
  // PC, while it drew: they wait until the picture has caught up.
  if (keys_may_go && !ShownBehind()) DeliverKeys(now);
  MaybePresent(now);
  CheckQuit();
  return now;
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

// Machine time is wall time here, so the history's times and the keys' are comparable.
uint64_t RealTimeHost::NextDue() {
  uint64_t due = UINT64_MAX;
  if (NeedsPresent()) due = presented_once_ ? last_present_ns_ + front_.FrameNs() : 0;
  due = std::min(due, m_.history.NextChangeAfter(m_.screen, m_.Now()));
  if (!ShownBehind()) {
    if (!keys_.empty()) due = std::min(due, next_key_ns_);
    due = std::min(due, typematic_.NextNs());
  }
  return due;
}

void RealTimeHost::AwaitEvents(uint64_t until_ns) {
  if (until_ns > front_.NowNs()) front_.WaitEvents(until_ns);
  Pump(front_.NowNs());
}

void RealTimeHost::Sleep() {
  AwaitEvents(NextDue());
  Service(false);
}

void RealTimeHost::CatchUp() {
  while (ShownBehind()) {
    Service(false);
    if (ShownBehind()) AwaitEvents(NextDue());
  }
}

void RealTimeHost::OnPoll(uint64_t) {
  gate_.Polled();
  const bool keys_may_go = !gate_.InPass();
  if (!keys_may_go) {
    Service(false);
    return;
  }
  // The program's first look after drawing in an instant comes, as on the PC, once
  // the drawing has been seen.
  CatchUp();
  Service(true);
  // Outside the play loop the game may sleep at any look: the key that wakes it is
  // handed to the next look, not to this one.
  if (idle_.Poll(m_.Activity())) Sleep();
}

void RealTimeHost::LoopPass() {
  gate_.PassBegins();
  CatchUp();
  Service(true);
  // The play loop sleeps only here, at the start of a pass, and the keys that came
  // meanwhile reach the keyboard before the pass looks at it.
  if (idle_.Pass(m_.Activity())) {
    Sleep();
    Service(true);
  }
}

// Every wait sleeps until the next thing due (an event, a key, a frame) and ends
// precisely: its last part is slept to just before the end and spun.
void RealTimeHost::Wait(uint64_t ns) {
  idle_.Waited();
  CatchUp();  // on the PC the wait began once the drawing was done
  const uint64_t target = std::max(m_.Now(), front_.NowNs()) + ns;
  for (;;) {
    const uint64_t now = Service(true);  // a key that arrives during a wait is seen at the next look
    if (now >= target) break;
    const uint64_t due = std::min(NextDue(), target);
    if (target - now > PreciseTailNs) {
      AwaitEvents(std::min(due, target - PreciseTailNs));
    } else if (due < target) {
      if (due > now) front_.SleepUntil(due);
    } else {
      SleepAndSpinUntil(front_, target, margin_);
      break;
    }
  }
  m_.AdvanceTo(target);
}

machine::TimeOfDay RealTimeHost::Clock() { return front_.LocalTime(); }

void RealTimeHost::Console(std::string_view line) { front_.Console(line); }

}  // namespace host
