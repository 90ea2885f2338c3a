// Ten thousand fields in one run of the whole program on a virtual clock: onto a
// bomb on every field (through the explosion, the intro and all four levels), and
// exit after exit up to the top level and on. Reports fields per second of wall
// time and how much resident memory grew from field 100 to the last field.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "tests/soak/game_driver.h"
#include "tests/soak/soak_player.h"

namespace {

void Soak(benchmark::State& state, drive::SoakPlayer::Goal goal) {
  const auto fields = static_cast<uint64_t>(state.range(0));
  for (auto _ : state) {
    uint64_t rss_100 = 0, rss_last = 0;
    drive::SoakPlayer::Options options;
    options.goal = goal;
    options.fields = fields;
    options.on_field = [&](uint64_t n) {
      if (n == 101) rss_100 = drive::ResidentBytes();
      if (n == fields + 1) rss_last = drive::ResidentBytes();
    };
    drive::SoakPlayer player(options);
    drive::Options run;
    run.clock = {9, 15, 0, 0};
    drive::Game game(player, run);
    player.Begin(game.host());
    const drive::Outcome outcome = game.Run();
    const double growth_kib = (static_cast<double>(rss_last) - static_cast<double>(rss_100)) / 1024.0;
    state.counters["fields"] = static_cast<double>(player.fields_done());
    state.counters["fields_per_s"] =
        benchmark::Counter(static_cast<double>(player.fields_done()), benchmark::Counter::kIsRate);
    state.counters["rss_growth_KiB"] = growth_kib;
    state.counters["virtual_min"] = static_cast<double>(outcome.end_ns) / 60e9;
    state.counters["victories"] = static_cast<double>(player.victories);
    state.counters["explosions"] = static_cast<double>(player.explosions);
    if (!player.faults.empty())
      state.SkipWithError(player.faults.Text().c_str());
    else if (player.fields_done() != fields)
      state.SkipWithError("the run stopped early");
    else if (growth_kib > 1024.0)
      state.SkipWithError("resident memory grew by more than 1 MiB");
  }
}

BENCHMARK_CAPTURE(Soak, bombs, drive::SoakPlayer::Goal::Bomb)
    ->Arg(10000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(Soak, exits, drive::SoakPlayer::Goal::Exit)
    ->Arg(10000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
