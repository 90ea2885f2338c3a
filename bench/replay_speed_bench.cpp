// How fast the scripted host runs the program: the whole intro (title through the
// taunt) and one minute of the tank standing idle in the play loop. Each should take
// well under a second of wall time. virtual_per_wall is virtual seconds per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "game/state.h"
#include "tools/zemk-replay/replay.h"

namespace {

// The title plays a whole group of four cycles before its key, then the credits,
// level 1 and the taunt; the first field is laid at 19.5 s, just after the taunt.
constexpr const char* IntroKeys =
    "15000 tap Space\n"
    "17000 tap Space\n"
    "18000 tap Enter\n"
    "19500 tap Space\n";
constexpr uint64_t FieldMs = 19'500;

void Replay(benchmark::State& state, uint64_t until_ms) {
  replay::Options options;
  options.keys_text = IntroKeys;
  options.until_ms = until_ms;
  replay::Outcome outcome;
  for (auto _ : state) {
    std::istringstream in;
    std::ostringstream out, err;
    outcome = replay::Run(options, in, out, err);
    if (outcome.status != 0 || outcome.exited) state.SkipWithError(("the run failed: " + err.str()).c_str());
    // The intro ran through: the first field is laid at level 1 with the tank on its start cell.
    if (SkillLetter != 'A' || TankRow != 7 || TankCol != 10)
      state.SkipWithError("the intro did not reach the first field");
  }
  state.counters["virtual_s"] = static_cast<double>(until_ms) / 1000.0;
  state.counters["virtual_per_wall"] =
      benchmark::Counter(static_cast<double>(until_ms) / 1000.0, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["skipped_pct"] = 100.0 * static_cast<double>(outcome.skipped_ns) / static_cast<double>(outcome.end_ns);
}

void Intro(benchmark::State& state) { Replay(state, FieldMs + 100); }
void IdleMinute(benchmark::State& state) { Replay(state, FieldMs + 60'000); }

BENCHMARK(Intro)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(IdleMinute)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
