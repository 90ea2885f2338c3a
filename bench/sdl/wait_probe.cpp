// Measures how long the desktop host's waits really last: SpinDelay of n Pause
// units (25 n delay units, n ms) against the wall clock, and the CPU time a wait burns.
// Built and run by bench/sdl_desktop_measure.sh against the build's libraries, and
// for Windows by bench/windows_wine_measure.sh (the target zemk-wait-probe of ports/windows/).
#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/resource.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/host_common/program_runner.h"
#include "platform/host_sdl/sdl_host.h"
#include "platform/machine/machine.h"
#include "platform/pc/pc.h"

namespace {

double CpuSeconds() {
#if defined(_WIN32)
  FILETIME created, ended, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
  auto seconds = [](FILETIME t) {
    return static_cast<double>(static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
#else
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
#endif
}

}  // namespace

int main() {
  machine::Machine& m = machine::TheMachine();
  std::string error;
  sdl_host::Options options;
  options.audio = false;
  auto desktop = sdl_host::SdlHost::Open(m, options, error);
  if (!desktop) {
    std::fprintf(stderr, "wait_probe: %s\n", error.c_str());
    return 1;
  }
  host::RealTimeHost& host = desktop->host();
  host::Session session({}, host);
  std::printf("%-8s %6s %11s %11s %11s %11s %7s\n", "pause", "reps", "mean err", "min err", "99% err", "max err",
              "cpu %");
  for (int ms : {1, 2, 5, 10, 30, 240, 1000}) {
    const int reps = ms >= 1000 ? 5 : ms >= 100 ? 10 : 2000 / ms;
    std::vector<double> errors;
    const double cpu0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i) {
      // The game draws and looks at the keyboard between pauses, as it does: with
      // nothing changing the host would take the loop for one that only polls and
      // sleep until a key.
      m.NoteActivity();
      host.OnPoll(0);
      const auto start = std::chrono::steady_clock::now();
      SpinDelay(static_cast<uint16_t>(25 * ms));
      const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      errors.push_back(took - ms);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = CpuSeconds() - cpu0;
    double sum = 0;
    for (double e : errors) sum += e;
    std::sort(errors.begin(), errors.end());
    const double p99 = errors[static_cast<size_t>(0.99 * static_cast<double>(errors.size() - 1))];
    std::printf("%4d ms  %6d %8.3f ms %8.3f ms %8.3f ms %8.3f ms %7.1f\n", ms, reps, sum / reps, errors.front(), p99,
                errors.back(), 100 * cpu / wall);
  }
  return 0;
}
