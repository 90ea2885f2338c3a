// Sleeping until an absolute time of the monotonic clock, as precisely as the
// system allows, without burning the processor.
#pragma once

#include <cstdint>

namespace host {

// Nanoseconds of the monotonic clock (steady_clock) since an arbitrary start.
uint64_t MonotonicNs();

// Asks the system for fine-grained timer wake-ups for this thread (Linux's timer
// slack, Windows' timer resolution). Call once from the thread that sleeps.
void UseFineTimers();

// Sleeps until MonotonicNs() >= deadline or a little after; never returns early
// except when interrupted by a signal.
void SleepUntil(uint64_t deadline_ns);

// How late a sleep that must not be late wakes, learnt from the last sleeps: the
// sleep ends early by this margin and the rest is spun. At most MaxNs, so the spin
// costs little; at least zero.
class WakeMargin {
 public:
  static constexpr uint64_t MaxNs = 100'000;
  static constexpr uint64_t StartNs = 20'000;

  uint64_t Ns() const { return margin_ns_; }
  // A sleep asked to end at `asked` ended at `woke`.
  void Observe(uint64_t asked_ns, uint64_t woke_ns);

 private:
  uint64_t margin_ns_ = StartNs;
};

// Sleeps until the deadline and spins the last part: returns at the deadline or
// within a few microseconds after it, never before.
void SleepAndSpinUntil(uint64_t deadline_ns, WakeMargin& margin);

}  // namespace host
