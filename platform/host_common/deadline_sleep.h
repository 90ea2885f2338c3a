// Sleeping until an absolute time of the monotonic clock, as precisely as the
// system allows, without burning the processor.
#pragma once

#include <cstdint>
#include <mutex>

namespace host {

// Lets a spinning core breathe (and a sibling hyper-thread run).
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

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

// Sleeps until the clock reaches the deadline and spins the last part: returns at
// the deadline or within a few microseconds after it, never before. `clock` has
// NowNs() and SleepUntil(deadline_ns), in its own time.
template <class Clock>
void SleepAndSpinUntil(Clock& clock, uint64_t deadline_ns, WakeMargin& margin) {
  const uint64_t now = clock.NowNs();
  if (now >= deadline_ns) return;
  if (deadline_ns - now > margin.Ns()) {
    const uint64_t asked = deadline_ns - margin.Ns();
    clock.SleepUntil(asked);
    margin.Observe(asked, clock.NowNs());
  }
  while (clock.NowNs() < deadline_ns) CpuRelax();
}

// Nanoseconds since the clock was made, on the system's monotonic clock, never
// going back: should that clock ever step back, the step counts as no time at all,
// so that nothing waits for the lost time to come round again and no reading wraps.
// Safe to read from any thread.
class SteadyClock {
 public:
  SteadyClock();
  uint64_t NowNs();
  // The reading of MonotonicNs() at which NowNs() reaches ns, for the system's sleeps.
  uint64_t SystemNs(uint64_t ns);
  // NowNs() for a reading of the system clock `raw_ns` after the origin (negative
  // when that clock went back past it).
  uint64_t Reading(int64_t raw_ns);

 private:
  const int64_t origin_ns_;
  std::mutex mutex_;
  int64_t last_raw_ns_ = 0;
  int64_t offset_ns_ = 0;  // the steps back so far
};

}  // namespace host
