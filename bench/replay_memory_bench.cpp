// How much memory a long replay needs: ten virtual hours of the title (which plays
// its music all along) with no output that keeps the run's sound. The whole process
// should stay within 10 MB resident however long the run; peak_rss_MB is its
// highest resident size during the run, growth_MB how far that is above its size
// before the run (after a short run has made what every run makes once).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/zemk-replay/replay.h"

namespace {

constexpr uint64_t TenHoursMs = 10ull * 3600 * 1000;

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
double StatusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) * 1024.0;
  return 0;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void TitleTenHours(benchmark::State& state) {
  replay::Options options;
  options.until_ms = TenHoursMs;
  double before = 0, peak = 0;
  for (auto _ : state) {
    std::istringstream in;
    std::ostringstream out, err;
    // A first short run makes what every run makes once (the screen, the fonts).
    replay::Options warm_up = options;
    warm_up.until_ms = 60'000;
    replay::Run(warm_up, in, out, err);
    ResetPeak();
    before = StatusBytes("VmRSS");
    replay::Outcome outcome = replay::Run(options, in, out, err);
    peak = StatusBytes("VmHWM");
    if (outcome.status != 0 || outcome.exited) state.SkipWithError(("the run failed: " + err.str()).c_str());
  }
  state.counters["virtual_h"] = static_cast<double>(TenHoursMs) / 3.6e6;
  state.counters["peak_rss_MB"] = peak / 1e6;
  state.counters["growth_MB"] = (peak - before) / 1e6;
}

BENCHMARK(TitleTenHours)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
