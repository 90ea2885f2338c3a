#include "platform/host_scripted/scripted_host.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace scripted {

ScriptedHost::ScriptedHost(machine::Machine& machine, Options options) : m_(machine), options_(std::move(options)) {}

void ScriptedHost::AddCapture(uint64_t t_ns, std::function<void()> action) {
  captures_.push_back({t_ns, std::move(action)});
}

void ScriptedHost::SetSeries(uint64_t first_ns, std::function<uint64_t(uint64_t t_ns)> action) {
  series_ns_ = first_ns;
  series_ = std::move(action);
}

void ScriptedHost::Begin() {
  // In time order, those of one time in the order they were added. An insertion sort:
  // there are few, and it is small in the browser build.
  for (size_t i = 1; i < captures_.size(); ++i)
    for (size_t j = i; j > 0 && captures_[j].t_ns < captures_[j - 1].t_ns; --j)
      std::swap(captures_[j], captures_[j - 1]);
  RunDue();
}

void ScriptedHost::End() {
  while (next_capture_ < captures_.size()) captures_[next_capture_++].action();
}

void ScriptedHost::Schedule(uint64_t t_ns, KeyEvent::Kind kind, machine::KeyCode key) {
  const Scheduled e{t_ns, next_order_++, kind, key};
  pending_.insert(std::upper_bound(pending_.begin(), pending_.end(), e), e);
  Arm();
}

void ScriptedHost::WakeAt(uint64_t t_ns) {
  wakes_.insert(std::upper_bound(wakes_.begin(), wakes_.end(), t_ns), t_ns);
  Arm();
}

uint64_t ScriptedHost::NextDue() const {
  uint64_t due = options_.until_ns;
  if (next_key_ < options_.keys.size()) due = std::min(due, options_.keys[next_key_].Ns());
  if (!pending_.empty()) due = std::min(due, pending_.begin()->t_ns);
  due = std::min(due, typematic_.NextNs());
  if (next_capture_ < captures_.size()) due = std::min(due, captures_[next_capture_].t_ns);
  if (!wakes_.empty()) due = std::min(due, *wakes_.begin());
  return std::min(due, series_ns_);
}

void ScriptedHost::ApplyKey(uint64_t t_ns, KeyEvent::Kind kind, machine::KeyCode key) {
  if (host::Recorder* r = options_.recorder) {
    switch (kind) {
      case KeyEvent::Down: r->Press(t_ns, key); break;
      case KeyEvent::Up: r->Release(t_ns, key); break;
      case KeyEvent::Repeat: r->Repeat(t_ns, key); break;
      case KeyEvent::Break: r->CtrlBreak(t_ns); break;
      case KeyEvent::ReleaseAll: r->ReleaseAll(t_ns); break;
    }
  }
  switch (kind) {
    case KeyEvent::Down:
      m_.keyboard.KeyDown(key);
      if (!options_.recorded) typematic_.Pressed(key, t_ns);
      break;
    case KeyEvent::Repeat: m_.keyboard.KeyDown(key, true); return;
    case KeyEvent::Up:
      m_.keyboard.KeyUp(key);
      typematic_.Released(key);
      break;
    case KeyEvent::Break:
      m_.keyboard.CtrlBreak();
      typematic_.Stop();
      return;
    case KeyEvent::ReleaseAll:
      m_.keyboard.ReleaseAll();
      typematic_.Stop();
      return;
  }
  if (options_.on_key) options_.on_key(t_ns, kind == KeyEvent::Down, key);
}

// Everything due up to now, in time order: at one time the key events first (the
// script's, then the player's), then a typematic repeat, then the captures (which
// see the screen as it was when the clock reached their time), then the series,
// then the player's wake-ups.
void ScriptedHost::RunDue() {
  const uint64_t now = m_.Now();
  for (;;) {
    const uint64_t t_script = next_key_ < options_.keys.size() ? options_.keys[next_key_].Ns() : UINT64_MAX;
    const uint64_t t_player = pending_.empty() ? UINT64_MAX : pending_.begin()->t_ns;
    const uint64_t t_key = std::min(t_script, t_player);
    const uint64_t t_repeat = typematic_.NextNs();
    const uint64_t t_capture = next_capture_ < captures_.size() ? captures_[next_capture_].t_ns : UINT64_MAX;
    const uint64_t t_wake = wakes_.empty() ? UINT64_MAX : *wakes_.begin();
    const uint64_t t = std::min({t_key, t_repeat, t_capture, series_ns_, t_wake});
    if (t > now) break;
    if (t == t_script) {
      const KeyEvent& e = options_.keys[next_key_++];
      ApplyKey(t, e.kind, e.key);
    } else if (t == t_player) {
      const Scheduled e = *pending_.begin();
      pending_.erase(pending_.begin());
      ApplyKey(t, e.kind, e.key);
    } else if (t == t_repeat) {
      if (options_.recorder != nullptr) options_.recorder->Repeat(t, typematic_.Key());
      typematic_.Fire(m_.keyboard);
    } else if (t == t_capture) {
      captures_[next_capture_++].action();
    } else if (t == series_ns_) {
      const uint64_t next = series_(t);
      series_ns_ = next > t ? next : UINT64_MAX;
    } else {
      wakes_.erase(wakes_.begin());
      if (options_.player != nullptr) options_.player->OnWake(*this);
    }
  }
  if (now >= options_.until_ns) {
    m_.SetNextDue(UINT64_MAX);
    throw machine::RunStopped{};
  }
  Arm();
}

void ScriptedHost::OnDue() { RunDue(); }

void ScriptedHost::Wait(uint64_t ns) {
  in_delay_ = true;
  // Steps to each due time inside the wait, so events land at their exact times.
  const uint64_t end = m_.Now() + ns;
  for (uint64_t due = NextDue(); due <= end; due = NextDue()) {
    if (due > m_.Now())
      m_.AdvanceTo(due);  // runs what is due through OnDue
    else
      RunDue();
  }
  m_.AdvanceTo(end);
}

void ScriptedHost::TellFieldLaid() {
  field_laid_ = false;
  if (options_.player != nullptr) options_.player->OnFieldLaid(*this);
}

void ScriptedHost::LoopPass() {
  if (field_laid_) TellFieldLaid();
  ++passes_;
  if (options_.player != nullptr) options_.player->OnLoopPass(*this);
}

// A game that only polls runs a loop that changes nothing: the clock jumps ahead
// by whole periods of its looks to just before the next due time (PollPeriod), and
// the game meets that time in the same state and at the same point of its loop as
// if it had polled all along, so results are the same to the nanosecond.
void ScriptedHost::OnPoll(uint64_t site) {
  in_delay_ = false;
  if (field_laid_) TellFieldLaid();
  const uint64_t now = m_.Now();
  const host::PollPeriod::Look look = polls_.Poll(now, site, m_.Activity());
  if (look == host::PollPeriod::Look::Active) idle_told_ = false;
  if (look != host::PollPeriod::Look::Periodic) return;
  if (!idle_told_) {
    // The game waits for a key: the player may press one now.
    idle_told_ = true;
    if (options_.player != nullptr) {
      const uint64_t activity = m_.Activity();
      options_.player->OnIdle(*this);
      if (m_.Activity() != activity) return;
    }
  }
  if (!options_.skip_idle_polls) return;
  const uint64_t skip = polls_.SkipBefore(now, NextDue());
  if (skip == 0) return;
  m_.AdvanceTo(now + skip);
  skipped_ns_ += skip;
  polls_.Skipped(m_.Now());
}

// Only laying a new field asks for the time of day (to seed the generator). A
// recording gives what the live game read; past its readings the clock runs on.
machine::TimeOfDay ScriptedHost::Clock() {
  ++fields_;
  field_laid_ = true;
  const machine::TimeOfDay t = next_time_ < options_.times.size() ? options_.times[next_time_++].time
                                                                  : machine::TimeOfDayAfter(options_.clock, m_.Now());
  if (options_.recorder != nullptr) options_.recorder->TimeRead(m_.Now(), t);
  return t;
}

void ScriptedHost::SetTimeOfDay(const machine::TimeOfDay& now) {
  constexpr uint64_t HundredthsPerDay = 24ull * 60 * 60 * 100;
  const uint64_t at =
      ((uint64_t(now.hour) * 60 + uint64_t(now.minute)) * 60 + uint64_t(now.second)) * 100 + uint64_t(now.hundredths);
  const uint64_t elapsed = m_.Now() / 10'000'000 % HundredthsPerDay;
  const uint64_t start = (at + HundredthsPerDay - elapsed) % HundredthsPerDay;
  options_.clock = {static_cast<int>(start / 360000), static_cast<int>(start / 6000 % 60),
                    static_cast<int>(start / 100 % 60), static_cast<int>(start % 100)};
}

void ScriptedHost::Console(std::string_view line) {
  console_lines_.emplace_back(line);
  if (options_.console) options_.console(line);
}

void ScriptedHost::ToneOn(uint16_t hz) {
  if (options_.record_tones) tones_.push_back({m_.Now(), hz, true});
}
void ScriptedHost::ToneOff() {
  if (options_.record_tones) tones_.push_back({m_.Now(), 0, false});
}

}  // namespace scripted
