// How long zemk-replay --video takes for a five-minute game, in each format, against
// the same run without a video: the intro, then a tap every quarter of a second
// that drives the tank about, onto bombs and exits, and through the screens after.
// virtual_per_wall is virtual seconds per second; MB is the video's size. On a
// machine of 15 cores: 0.75 s without a video, 25 to 30 s for the MP4 (9 MB),
// 35 to 40 s for the lossless video (190 MB; a third of its frames are new).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>

#include "tools/zemk-replay/replay.h"

namespace {

constexpr uint64_t GameMs = 300'000;

std::string GameKeys() {
  static const char* const keys[] = {"Up", "Left", "Up", "Left", "Space", "Up", "1", "Enter", "Left", "Down", "Right"};
  std::string script = "500 tap Space\n2000 tap Space\n3000 tap 1\n3500 tap Enter\n4500 tap Space\n";
  uint32_t seed = 12345;
  for (uint64_t ms = 5000; ms < GameMs; ms += 250) {
    seed = seed * 1103515245 + 12345;
    script += std::to_string(ms) + " tap " + keys[(seed >> 16) % std::size(keys)] + "\n";
  }
  return script;
}

void Game(benchmark::State& state, const char* name) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zemk-video-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  replay::Options options;
  options.keys_text = GameKeys();
  options.until_ms = GameMs;
  if (*name != '\0') options.video = (dir / name).string();
  for (auto _ : state) {
    std::istringstream in;
    std::ostringstream out, err;
    if (replay::Run(options, in, out, err).status != 0) state.SkipWithError(("the run failed: " + err.str()).c_str());
  }
  state.counters["virtual_per_wall"] =
      benchmark::Counter(static_cast<double>(GameMs) / 1000.0, benchmark::Counter::kIsIterationInvariantRate);
  if (*name != '\0') state.counters["MB"] = static_cast<double>(std::filesystem::file_size(dir / name)) / 1e6;
  std::filesystem::remove_all(dir);
}

void NoVideo(benchmark::State& state) { Game(state, ""); }
void Mp4(benchmark::State& state) { Game(state, "game.mp4"); }
void Lossless(benchmark::State& state) { Game(state, "game.mkv"); }

BENCHMARK(NoVideo)->UseRealTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(Mp4)->UseRealTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(Lossless)->UseRealTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
