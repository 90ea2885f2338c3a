// Tells when a game that looks at the keyboard only polls, and by how much machine
// time it may then be moved on without changing its course. Once the activity
// counter has stayed the same over a long run of looks, and those looks repeat with
// a period (the same places in the program, the same machine time between them),
// the game meets any later time in the same state and at the same point of its loop
// whether it polled all along or machine time jumped ahead by whole periods. Whole
// periods of looks, not of time, matter: a pass of the play loop reads the port at
// several places with equal gaps, and landing at another of those places would act
// on a key one test earlier or later. Every host that moves machine time over
// polling (the scripted host towards its next event, the real-time host towards the
// wall clock) does it through this, so that both reach the same looks.
#pragma once

#include <cstdint>

namespace host {

class PollPeriod {
 public:
  enum class Look {
    Active,     // something changed since the last look
    Searching,  // nothing changed, but no period is known yet
    Periodic,   // the game only polls, with PeriodNs() between repeats
  };

  // A look at machine time now from `site` with the activity counter at `activity`.
  Look Poll(uint64_t now_ns, uint64_t site, uint64_t activity);
  uint64_t PeriodNs() const { return period_ns_; }
  // Machine time from the look before to the last look: while periodic, also the
  // gap before every look a whole number of periods on.
  uint64_t GapNs() const { return gap_ns_; }
  // How far machine time may jump from now (a look's time) staying before `due_ns`: whole periods.
  uint64_t SkipBefore(uint64_t now_ns, uint64_t due_ns) const;
  // How far it may jump from now staying at or before `limit_ns`: whole periods.
  uint64_t SkipUpTo(uint64_t now_ns, uint64_t limit_ns) const;
  // Machine time was moved on to `now_ns` at the look just made.
  void Skipped(uint64_t now_ns) { last_poll_ns_ = now_ns; }

 private:
  struct PollMark {
    uint64_t gap_ns;
    uint64_t site;
    friend bool operator==(const PollMark&, const PollMark&) = default;
  };
  static constexpr uint64_t History = 96;
  static constexpr uint64_t MaxPeriod = 32;

  // The shortest period of the last History looks, if there is one.
  void FindPeriod();

  uint64_t last_activity_ = UINT64_MAX;
  uint64_t last_poll_ns_ = 0;
  uint64_t gap_ns_ = 0;
  uint64_t idle_polls_ = 0;
  PollMark marks_[History] = {};
  uint64_t period_polls_ = 0;  // 0: no period found yet
  uint64_t period_ns_ = 0;
};

}  // namespace host
