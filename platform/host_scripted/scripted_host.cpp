#include "platform/host_scripted/scripted_host.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define ZEMK_HAVE_BACKTRACE 1
#else
#define ZEMK_HAVE_BACKTRACE 0
#endif

namespace scripted {

ScriptedHost::ScriptedHost(machine::Machine& machine, Options options) : m_(machine), options_(std::move(options)) {}

void ScriptedHost::AddCapture(uint64_t t_ns, std::function<void()> action) {
  captures_.push_back({t_ns, std::move(action)});
}

void ScriptedHost::Start() {
  std::stable_sort(captures_.begin(), captures_.end(),
                   [](const Capture& a, const Capture& b) { return a.t_ns < b.t_ns; });
  last_poll_ns_ = m_.Now();
  RunDue();
}

void ScriptedHost::Finish() {
  while (next_capture_ < captures_.size()) captures_[next_capture_++].action();
}

uint64_t ScriptedHost::NextDue() const {
  uint64_t due = options_.until_ns;
  if (next_key_ < options_.keys.size()) due = std::min(due, options_.keys[next_key_].ms * NsPerMs);
  if (repeating_) due = std::min(due, next_repeat_ns_);
  if (next_capture_ < captures_.size()) due = std::min(due, captures_[next_capture_].t_ns);
  return due;
}

// Everything due up to now, in time order: at one time the script's key events
// first, then a typematic repeat, then the captures (which see the screen as it
// was when the clock reached their time).
void ScriptedHost::RunDue() {
  const uint64_t now = m_.Now();
  for (;;) {
    uint64_t t_key = next_key_ < options_.keys.size() ? options_.keys[next_key_].ms * NsPerMs : UINT64_MAX;
    uint64_t t_repeat = repeating_ ? next_repeat_ns_ : UINT64_MAX;
    uint64_t t_capture = next_capture_ < captures_.size() ? captures_[next_capture_].t_ns : UINT64_MAX;
    uint64_t t = std::min({t_key, t_repeat, t_capture});
    if (t > now) break;
    if (t == t_key) {
      const KeyEvent& e = options_.keys[next_key_++];
      switch (e.kind) {
        case KeyEvent::Down:
          m_.keyboard.KeyDown(e.key);
          // The key pressed last is the one that repeats while it stays down.
          repeating_ = true;
          repeat_key_ = e.key;
          next_repeat_ns_ = t + RepeatDelayMs * NsPerMs;
          break;
        case KeyEvent::Up:
          m_.keyboard.KeyUp(e.key);
          if (repeating_ && e.key == repeat_key_) repeating_ = false;
          break;
        case KeyEvent::Break:
          m_.keyboard.CtrlBreak();
          repeating_ = false;
          break;
      }
    } else if (t == t_repeat) {
      m_.keyboard.KeyDown(repeat_key_, true);
      next_repeat_ns_ = t + RepeatIntervalMs * NsPerMs;
    } else {
      captures_[next_capture_++].action();
    }
  }
  if (now >= options_.until_ns) {
    m_.SetNextDue(UINT64_MAX);
    throw machine::RunStopped{};
  }
  m_.SetNextDue(NextDue());
}

void ScriptedHost::OnDue() { RunDue(); }

void ScriptedHost::Wait(uint64_t ns) {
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

namespace {

#if ZEMK_HAVE_BACKTRACE
// Where the poll came from: the return addresses of the callers above the host,
// which tell apart the places in the game's loop that look at the keyboard.
uint64_t PollSite() {
  void* frames[6];
  int n = backtrace(frames, 6);
  uint64_t h = 1469598103934665603ull;
  for (int i = 1; i < n; ++i) h = (h ^ reinterpret_cast<uintptr_t>(frames[i])) * 1099511628211ull;
  return h;
}
constexpr bool kCanSkip = true;
#else
uint64_t PollSite() { return 0; }
constexpr bool kCanSkip = false;  // without call sites the loop's phase is unknown
#endif

}  // namespace

// A game that only polls runs a loop that changes nothing. Once the activity counter
// has stayed the same over a long run of polls, and those polls repeat with a period
// (the same places in the program, the same machine time between them), the clock
// jumps ahead by whole periods to just before the next due time. The game then meets
// that time in the same state and at the same point of its loop as if it had polled
// all along, so results are the same to the nanosecond. Whole periods of polls, not
// of time, matter: a pass of the play loop reads the port at several places with
// equal gaps, and landing at another of those places would act on a key one test
// earlier or later.
void ScriptedHost::OnPoll() {
  const uint64_t now = m_.Now();
  const uint64_t activity = m_.Activity();
  if (!options_.skip_idle_polls || !kCanSkip) return;
  if (activity != last_activity_) {
    last_activity_ = activity;
    last_poll_ns_ = now;
    idle_polls_ = 0;
    period_polls_ = 0;
    return;
  }
  const PollMark mark{now - last_poll_ns_, PollSite()};
  last_poll_ns_ = now;
  if (period_polls_ != 0 && !(mark == marks_[(idle_polls_ - period_polls_) % kHistory])) {
    period_polls_ = 0;
    idle_polls_ = 0;
  }
  marks_[idle_polls_ % kHistory] = mark;
  ++idle_polls_;
  if (period_polls_ == 0) {
    if (idle_polls_ < kHistory || idle_polls_ % kHistory != 0) return;
    FindPeriod();
    if (period_polls_ == 0) return;
  }
  const uint64_t due = NextDue();
  if (due == UINT64_MAX || due <= now) return;
  const uint64_t periods = (due - now - 1) / period_ns_;
  if (periods == 0) return;
  m_.AdvanceTo(now + periods * period_ns_);
  skipped_ns_ += periods * period_ns_;
  last_poll_ns_ = m_.Now();
}

// The shortest period of the last kHistory polls, if there is one.
void ScriptedHost::FindPeriod() {
  const uint64_t newest = idle_polls_ - 1;
  auto mark = [&](uint64_t back) -> const PollMark& { return marks_[(newest - back) % kHistory]; };
  for (uint64_t p = 1; p <= kMaxPeriod; ++p) {
    bool periodic = true;
    for (uint64_t back = 0; back + p < kHistory && periodic; ++back) periodic = mark(back) == mark(back + p);
    if (!periodic) continue;
    uint64_t sum = 0;
    for (uint64_t back = 0; back < p; ++back) sum += mark(back).gap_ns;
    if (sum == 0) return;
    period_polls_ = p;
    period_ns_ = sum;
    return;
  }
}

machine::TimeOfDay ScriptedHost::Clock() {
  return machine::TimeOfDayAfter(options_.clock, m_.Now());
}

void ScriptedHost::Console(std::string_view line) {
  if (options_.console == nullptr) return;
  options_.console->write(line.data(), static_cast<std::streamsize>(line.size()));
  options_.console->put('\n');
  options_.console->flush();
}

void ScriptedHost::ToneOn(uint16_t hz) {
  if (options_.record_tones) tones_.push_back({m_.Now(), hz, true});
}
void ScriptedHost::ToneOff() {
  if (options_.record_tones) tones_.push_back({m_.Now(), 0, false});
}

}  // namespace scripted
