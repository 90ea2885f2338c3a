#include "platform/host_common/deadline_sleep.h"

#include <chrono>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__unix__) || defined(__APPLE__)
#include <time.h>
#endif
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace host {

uint64_t MonotonicNs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

namespace {

#if defined(_WIN32)
// A high-resolution waitable timer where the system has them (Windows 10 1803 on),
// otherwise Sleep with the timer resolution raised to a millisecond.
HANDLE FineTimer() {
  static HANDLE timer = [] {
    constexpr DWORD HighResolution = 0x00000002;  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
    HANDLE t = CreateWaitableTimerExW(nullptr, nullptr, HighResolution, TIMER_ALL_ACCESS);
    return t;
  }();
  return timer;
}
#endif

}  // namespace

void UseFineTimers() {
#if defined(__linux__)
  prctl(PR_SET_TIMERSLACK, 1000UL);  // 1 us instead of the default 50 us
#elif defined(_WIN32)
  timeBeginPeriod(1);
#endif
}

void SleepUntil(uint64_t deadline_ns) {
  const uint64_t now = MonotonicNs();
  if (now >= deadline_ns) return;
#if defined(_WIN32)
  const uint64_t wait = deadline_ns - now;
  if (HANDLE timer = FineTimer()) {
    LARGE_INTEGER due;
    due.QuadPart = -static_cast<LONGLONG>(wait / 100);  // relative, in 100 ns units
    if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
      WaitForSingleObject(timer, INFINITE);
      return;
    }
  }
  Sleep(static_cast<DWORD>((wait + 999'999) / 1'000'000));  // rounded up: never early
#elif defined(__unix__) || defined(__APPLE__)
  // steady_clock is CLOCK_MONOTONIC on these systems.
  timespec at{};
  at.tv_sec = static_cast<time_t>(deadline_ns / 1'000'000'000);
  at.tv_nsec = static_cast<long>(deadline_ns % 1'000'000'000);
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
#else
  std::this_thread::sleep_for(std::chrono::nanoseconds(deadline_ns - now));
#endif
}

void WakeMargin::Observe(uint64_t asked_ns, uint64_t woke_ns) {
  const uint64_t late = woke_ns > asked_ns ? woke_ns - asked_ns : 0;
  // Follows the quick wake-ups quickly and the late ones slowly, so the margin sits
  // near the lower end of how late sleeps wake: most waits spin a few microseconds,
  // the rest end a few microseconds late, and one slow wake-up changes little.
  const uint64_t target = late < MaxNs ? late : MaxNs;
  if (target > margin_ns_)
    margin_ns_ += (target - margin_ns_) / 16;
  else
    margin_ns_ -= (margin_ns_ - target) / 4;
}

namespace {

int64_t SystemNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

SteadyClock::SteadyClock() : origin_ns_(SystemNow()) {}

uint64_t SteadyClock::NowNs() { return Reading(SystemNow() - origin_ns_); }

uint64_t SteadyClock::Reading(int64_t raw_ns) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (raw_ns < last_raw_ns_) offset_ns_ += last_raw_ns_ - raw_ns;
  last_raw_ns_ = raw_ns;
  return static_cast<uint64_t>(raw_ns + offset_ns_);
}

uint64_t SteadyClock::SystemNs(uint64_t ns) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const int64_t system = origin_ns_ + static_cast<int64_t>(ns) - offset_ns_;
  return system < 0 ? 0 : static_cast<uint64_t>(system);
}

}  // namespace host
