// Preloaded into ZEMK by the desktop measurement: the time of day stands still at
// ZEMK_FIXED_TIME (seconds since the epoch), so that every field is laid from the
// same seed and a known row is free of bombs to drive along. Every other clock
// runs as usual, through the C library's own function.
#include <dlfcn.h>

#include <cstdlib>
#include <ctime>

extern "C" int clock_gettime(clockid_t id, timespec* ts) {
  using ClockGettime = int (*)(clockid_t, timespec*);
  static const auto real = reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
  static const time_t fixed = [] {
    const char* text = std::getenv("ZEMK_FIXED_TIME");
    return static_cast<time_t>(text != nullptr ? std::atoll(text) : 0);
  }();
  if (id != CLOCK_REALTIME) return real(id, ts);
  ts->tv_sec = fixed;
  ts->tv_nsec = 0;
  return 0;
}
