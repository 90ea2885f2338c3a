#include "platform/host_common/realtime_host.h"

#include <algorithm>
#include <optional>

namespace host {

RealTimeHost::RealTimeHost(machine::Machine& machine, Frontend& frontend) : m_(machine), front_(frontend) {}

void RealTimeHost::Begin() {
  UseFineTimers();
  // Machine time runs on from where it is (0 at power-on, or where a replay handed
  // over) at the wall clock's pace.
  Rebase();
  m_.SetNextDue(UINT64_MAX);
  last_look_ns_ = last_stamp_ns_ = m_.Now();  // what a replay before recorded comes before
  if (recorder_ != nullptr && !recorder_->Begun()) recorder_->Begin(front_.LocalTime(), m_.opl_present);
}

// What the game drew last stays on display, as on the PC, until the window goes
// (the quit prompt's Y clears the screen black just before the end).
void RealTimeHost::End() {
  PresentNow();
  if (recorder_ != nullptr && !recorder_->Ended()) recorder_->End(EventNs());
}

uint64_t RealTimeHost::WallMachineNs() {
  const int64_t t = static_cast<int64_t>(front_.NowNs()) - origin_ns_;
  return t < 0 ? 0 : static_cast<uint64_t>(t);
}

void RealTimeHost::Rebase() {
  origin_ns_ = static_cast<int64_t>(front_.NowNs()) - static_cast<int64_t>(m_.Now());
  front_.MachineTimeBehind(origin_ns_);
}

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
    if (recorder_ != nullptr) {
      // In the order of PendingKey::Kind.
      static constexpr std::string_view Lines[] = {"down", "repeat", "up", "down Break", "up All"};
      const bool named = k.kind == PendingKey::Press || k.kind == PendingKey::Repeat || k.kind == PendingKey::Release;
      recorder_->Event(StampNs(false), Lines[k.kind], named ? &k.key : nullptr);
    }
    next_key_ns_ = now + KeySpacingNs;
  }
}

uint64_t RealTimeHost::Service(bool keys_may_go) {
  const uint64_t now = front_.NowNs();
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

void RealTimeHost::Watch() {
  Pump(front_.NowNs());
  for (const PendingKey& k : keys_) pressed_while_watched_ |= k.kind == PendingKey::Press;
  keys_.clear();
  typematic_.Stop();
  CheckQuit();
}

void RealTimeHost::PresentNow() {
  if (NeedsPresent()) Present(front_.NowNs());
}

// On the wall clock.
uint64_t RealTimeHost::NextDue() {
  uint64_t due = UINT64_MAX;
  if (NeedsPresent()) due = presented_once_ ? last_present_ns_ + front_.FrameNs() : 0;
  if (const uint64_t change = m_.history.NextChangeAfter(m_.screen, ShownNs()); change != UINT64_MAX)
    due = std::min(due, WallOf(change));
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
  if (!ShownBehind()) return;
  while (ShownBehind()) {
    Service(false);
    if (ShownBehind()) AwaitEvents(NextDue());
  }
  // The program goes on once the drawing was seen, its waits at their full length;
  // the pictures shown are let go first, so that the viewer's time never goes back.
  Shown();
  Rebase();
}

void RealTimeHost::CatchUpPolls() {
  const uint64_t skip = polls_.SkipUpTo(m_.Now(), WallMachineNs());
  if (skip == 0) return;
  m_.AdvanceTo(m_.Now() + skip);
  polls_.Skipped(m_.Now());
  look_skipped_ = true;
}

RealTimeHost::StampWindow RealTimeHost::Window(bool reading) const {
  // At a pass's start the pass's first read, a port access away, is the next look.
  const uint64_t latest = in_pass_start_ ? m_.Now() + machine::IoAccessNs : EventNs();
  if (reading) return {last_stamp_ns_, latest};  // a reading only has to keep its place among the lines
  // After a jump over polls, the look before this one came a gap before it.
  const uint64_t look_before = look_skipped_ ? std::max(last_look_ns_, latest - polls_.GapNs()) : last_look_ns_;
  return {std::max(look_before + 1, last_stamp_ns_), latest};
}

uint64_t RealTimeHost::StampNs(bool reading) {
  const StampWindow w = Window(reading);
  uint64_t at = w.latest;
  // Machine time moves in port accesses and delay units, all whole multiples of the
  // port access: the units tried are too, so that the recording's times share it.
  for (const uint64_t unit : {Millisecond, Millisecond / 10, Millisecond / 100, machine::IoAccessNs}) {
    const uint64_t round = (w.earliest + unit - 1) / unit * unit;
    if (round <= w.latest) {
      at = round;
      break;
    }
  }
  last_stamp_ns_ = at;
  return at;
}

void RealTimeHost::OnPoll(uint64_t site) {
  in_look_ = true;
  look_skipped_ = false;
  gate_.Polled();
  const bool keys_may_go = !gate_.InPass();
  // The program's first look after drawing in an instant comes, as on the PC, once
  // the drawing has been seen.
  if (keys_may_go) CatchUp();
  const bool polling = polls_.Poll(m_.Now(), site, m_.Activity()) == PollPeriod::Look::Periodic;
  if (polling) CatchUpPolls();
  const uint64_t activity = m_.Activity();
  Service(keys_may_go);
  if (m_.Activity() == activity) {
    // The game may sleep at any look while it only polls, or when it runs ahead of the
    // wall clock: the key that wakes it is handed to a later look, never to this one.
    if (polling && m_.Now() + polls_.PeriodNs() > WallMachineNs()) {
      Sleep();
    } else if (m_.Now() > WallMachineNs() + AheadNs) {
      AwaitEvents(WallOf(m_.Now()));
      Service(false);
    }
  }
  in_look_ = false;
  look_skipped_ = false;
  last_look_ns_ = m_.Now();
}

void RealTimeHost::LoopPass() {
  gate_.PassBegins();
  CatchUp();
  // The keys that came while the pass before ran reach the keyboard before this
  // pass looks at it.
  in_pass_start_ = true;
  Service(true);
  in_pass_start_ = false;
}

// Every wait sleeps until the next thing due (an event, a key, a frame) and ends
// precisely: its last part is slept to just before the end and spun. Machine time
// follows the wall clock through it, to its exact end.
void RealTimeHost::Wait(uint64_t ns) {
  CatchUp();  // on the PC the wait began once the drawing was done
  if (WallMachineNs() > m_.Now() + MaxLagNs) Rebase();
  const uint64_t end = m_.Now() + ns;
  const uint64_t target = WallOf(end);
  for (;;) {
    m_.AdvanceTo(std::min(end, WallMachineNs()));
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
  m_.AdvanceTo(end);
}

machine::TimeOfDay RealTimeHost::Clock() {
  const machine::TimeOfDay t = front_.LocalTime();
  if (recorder_ != nullptr) recorder_->TimeRead(StampNs(true), t);
  return t;
}

void RealTimeHost::Console(std::string_view line) { front_.Console(line); }

}  // namespace host
