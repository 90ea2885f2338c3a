// Runs the whole ZEMK program in-process on a virtual clock, with the keys decided
// while it runs: a player looks at the game as it goes (the board at the start of
// each pass of the play loop, a screen that waits for a key) and presses keys, or a
// random key stream is fed in. Used by the soak and fuzz tests and the soak benchmark.
//
// Key events and typematic repeats behave as on the scripted host (first repeat
// after 500 ms, then every 100 ms, the key pressed last repeats), and the time of
// day is worked out the same way, so a key script written from the events of a run
// replays the same run in zemk-replay.
//
// While the game only polls (the activity counter unchanged, the polls evenly
// spaced) the clock jumps ahead by whole multiples of 840 polls to just before the
// next due event. Every polling loop of the game reads the keyboard 1, 2 or 10
// times per round, all numbers that divide 840, so the game meets the next event
// at the same place of its loop as if it had polled all along.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "game/startup.h"
#include "game/state.h"
#include "platform/host_scripted/key_script.h"
#include "platform/machine/machine.h"
#include "platform/host_common/program_runner.h"

namespace drive {

constexpr uint64_t NsPerMs = 1'000'000;

class Driver;

// What decides the keys. Every hook runs inside a call of the game into the host,
// so it may look at every global and at the screen, and schedule keys.
class Player {
 public:
  virtual ~Player() = default;
  // A pass of the play loop begins (its state is consistent here).
  virtual void OnLoopPass(Driver&) {}
  // The game has looked at the keyboard many times in a row with nothing changing:
  // it waits for a key. Called once per such stretch.
  virtual void OnIdle(Driver&) {}
  // A time asked for with Driver::WakeAt has come.
  virtual void OnWake(Driver&) {}
  // A new field has just been laid (seen at the game's next look at the keyboard or
  // pass, before the tank has moved on it).
  virtual void OnFieldLaid(Driver&) {}
};

struct Outcome {
  bool exited = false;      // the program ended (otherwise the time limit stopped it)
  int exit_code = 0;
  uint64_t end_ns = 0;
  uint64_t passes = 0;      // passes of the play loop announced
  uint64_t fields = 0;      // fields laid (each seeds the generator from the clock)
  uint64_t skipped_ns = 0;  // machine time jumped over while the game only polled
};

class Driver : public machine::Host {
 public:
  struct Options {
    machine::TimeOfDay clock{};
    uint64_t until_ns = UINT64_MAX;
    bool fm = true;
    bool skip_idle_polls = true;
    uint64_t idle_polls = 256;  // polls without change before Player::OnIdle
    // Called for each key event as it is applied (for writing a key script).
    std::function<void(uint64_t ms, bool down, machine::KeyCode key)> on_key;
  };

  Driver(Player& player, Options options) : m_(machine::TheMachine()), player_(player), options_(std::move(options)) {}

  // Runs the program from power-on until it ends or the time limit stops it.
  Outcome Run() {
    const host::RunEnd end = host::RunProgram({ClearGlobalData,
                                               ZemkMain,
                                               [this](machine::Machine& m) {
                                                 m.opl_present = options_.fm;
                                                 m.AttachSound(nullptr);
                                               }},
                                              *this);
    Outcome outcome;
    outcome.exited = end.exited;
    outcome.exit_code = end.exit_code;
    outcome.end_ns = m_.Now();
    outcome.passes = passes_;
    outcome.fields = fields_;
    outcome.skipped_ns = skipped_ns_;
    return outcome;
  }

  // Scheduling, from a Player hook or before Run. Times before now act at once.
  void Press(machine::KeyCode key, uint64_t t_ns) { Schedule(t_ns, true, key); }
  void Release(machine::KeyCode key, uint64_t t_ns) { Schedule(t_ns, false, key); }
  void Tap(machine::KeyCode key, uint64_t t_ns, uint64_t hold_ns = scripted::TapMs * NsPerMs) {
    Press(key, t_ns);
    Release(key, t_ns + hold_ns);
  }
  void WakeAt(uint64_t t_ns) {
    wakes_.insert(t_ns);
    Arm();
  }
  bool KeysPending() const { return !pending_.empty(); }

  uint64_t Now() const { return m_.Now(); }
  machine::Machine& machine() { return m_; }
  // True while the game waits out a delay (a note, a pause), false while it polls.
  bool InDelay() const { return in_delay_; }
  uint64_t Passes() const { return passes_; }
  uint64_t Fields() const { return fields_; }

  // machine::Host
  void OnPoll(uint64_t) override {
    in_delay_ = false;
    if (field_laid_) TellFieldLaid();
    const uint64_t now = m_.Now();
    const uint64_t activity = m_.Activity();
    if (activity != last_activity_) {
      last_activity_ = activity;
      idle_polls_ = 0;
      idle_told_ = false;
      last_poll_ns_ = now;
      return;
    }
    const uint64_t gap = now - last_poll_ns_;
    last_poll_ns_ = now;
    if (idle_polls_ > 1 && gap != idle_gap_) idle_polls_ = 1;
    idle_gap_ = gap;
    ++idle_polls_;
    if (!idle_told_ && idle_polls_ >= options_.idle_polls) {
      idle_told_ = true;
      player_.OnIdle(*this);
      Arm();
      if (m_.Activity() != last_activity_) return;
    }
    if (!options_.skip_idle_polls || idle_polls_ < 2 * kSkipPolls || gap == 0) return;
    const uint64_t due = NextDue();
    if (due == UINT64_MAX || due <= now) return;
    const uint64_t span = kSkipPolls * gap;
    const uint64_t spans = (due - now - 1) / span;
    if (spans == 0) return;
    m_.AdvanceTo(now + spans * span);
    skipped_ns_ += spans * span;
    last_poll_ns_ = m_.Now();
  }

  void Wait(uint64_t ns) override {
    in_delay_ = true;
    const uint64_t end = m_.Now() + ns;
    for (uint64_t due = NextDue(); due <= end; due = NextDue()) {
      if (due > m_.Now())
        m_.AdvanceTo(due);
      else
        RunDue();
    }
    m_.AdvanceTo(end);
  }

  void Begin() override { Arm(); }
  void OnDue() override { RunDue(); }

  machine::TimeOfDay Clock() override {
    ++fields_;  // only laying a new field asks for the time of day
    field_laid_ = true;
    return machine::TimeOfDayAfter(options_.clock, m_.Now());
  }

  void Console(std::string_view line) override { console.emplace_back(line); }

  void LoopPass() override {
    if (field_laid_) TellFieldLaid();
    ++passes_;
    player_.OnLoopPass(*this);
    Arm();
    SkipIdlePasses();
  }

  std::vector<std::string> console;

 private:
  static constexpr uint64_t kSkipPolls = 840;  // 1, 2 and 10 polls per round all divide it

  struct Pending {
    uint64_t t_ns;
    uint64_t order;
    bool down;
    machine::KeyCode key;
    bool operator<(const Pending& o) const { return std::tie(t_ns, order) < std::tie(o.t_ns, o.order); }
  };

  void Schedule(uint64_t t_ns, bool down, machine::KeyCode key) {
    pending_.insert({t_ns, next_order_++, down, key});
    Arm();
  }

  uint64_t NextDue() const {
    uint64_t due = options_.until_ns;
    if (!pending_.empty()) due = std::min(due, pending_.begin()->t_ns);
    if (repeating_) due = std::min(due, next_repeat_ns_);
    if (!wakes_.empty()) due = std::min(due, *wakes_.begin());
    return due;
  }

  void Arm() { m_.SetNextDue(NextDue()); }

  // Two passes in a row that changed nothing and took the same machine time: the
  // passes to come are the same until the next due event, so the clock jumps over
  // whole passes to the start of the last one before it.
  void SkipIdlePasses() {
    const uint64_t now = m_.Now();
    const uint64_t activity = m_.Activity();
    const bool idle = activity == pass_activity_[0] && activity == pass_activity_[1] &&
                      now - pass_ns_[0] == pass_ns_[0] - pass_ns_[1] && now > pass_ns_[0];
    const uint64_t period = now - pass_ns_[0];
    pass_activity_[1] = pass_activity_[0];
    pass_activity_[0] = activity;
    pass_ns_[1] = pass_ns_[0];
    pass_ns_[0] = now;
    if (!options_.skip_idle_polls || !idle) return;
    const uint64_t due = NextDue();
    if (due == UINT64_MAX || due <= now) return;
    const uint64_t periods = (due - now - 1) / period;
    if (periods == 0) return;
    m_.AdvanceTo(now + periods * period);
    skipped_ns_ += periods * period;
    // The next pass starts one period after the new time, as the skipped ones did.
    pass_ns_[0] = m_.Now();
    pass_ns_[1] = m_.Now() - period;
    last_poll_ns_ += periods * period;
  }

  void TellFieldLaid() {
    field_laid_ = false;
    player_.OnFieldLaid(*this);
    Arm();
  }

  // Everything due up to now, in time order: key events first, then a typematic
  // repeat, then the player's wake-ups.
  void RunDue() {
    const uint64_t now = m_.Now();
    for (;;) {
      uint64_t t_key = pending_.empty() ? UINT64_MAX : pending_.begin()->t_ns;
      uint64_t t_repeat = repeating_ ? next_repeat_ns_ : UINT64_MAX;
      uint64_t t_wake = wakes_.empty() ? UINT64_MAX : *wakes_.begin();
      uint64_t t = std::min({t_key, t_repeat, t_wake});
      if (t > now) break;
      if (t == t_key) {
        Pending e = *pending_.begin();
        pending_.erase(pending_.begin());
        if (options_.on_key) options_.on_key(e.t_ns / NsPerMs, e.down, e.key);
        if (e.down) {
          m_.keyboard.KeyDown(e.key);
          repeating_ = true;
          repeat_key_ = e.key;
          next_repeat_ns_ = t + scripted::RepeatDelayMs * NsPerMs;
        } else {
          m_.keyboard.KeyUp(e.key);
          if (repeating_ && e.key == repeat_key_) repeating_ = false;
        }
      } else if (t == t_repeat) {
        m_.keyboard.KeyDown(repeat_key_, true);
        next_repeat_ns_ = t + scripted::RepeatIntervalMs * NsPerMs;
      } else {
        wakes_.erase(wakes_.begin());
        player_.OnWake(*this);
      }
    }
    if (now >= options_.until_ns) {
      m_.SetNextDue(UINT64_MAX);
      throw machine::RunStopped{};
    }
    Arm();
  }

  machine::Machine& m_;
  Player& player_;
  Options options_;
  std::set<Pending> pending_;
  std::multiset<uint64_t> wakes_;
  uint64_t next_order_ = 0;
  bool repeating_ = false;
  machine::KeyCode repeat_key_{};
  uint64_t next_repeat_ns_ = 0;
  bool in_delay_ = false;
  bool field_laid_ = false;

  uint64_t last_activity_ = UINT64_MAX;
  uint64_t last_poll_ns_ = 0;
  uint64_t idle_polls_ = 0;
  uint64_t idle_gap_ = 0;
  bool idle_told_ = false;
  uint64_t skipped_ns_ = 0;
  uint64_t passes_ = 0;
  uint64_t fields_ = 0;
  uint64_t pass_activity_[2] = {UINT64_MAX, UINT64_MAX - 1};
  uint64_t pass_ns_[2] = {0, 0};
};

// Resident memory of the process in bytes.
inline uint64_t ResidentBytes() {
  unsigned long size = 0, resident = 0;
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  if (std::fscanf(f, "%lu %lu", &size, &resident) != 2) resident = 0;
  std::fclose(f);
  return uint64_t{resident} * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace drive
