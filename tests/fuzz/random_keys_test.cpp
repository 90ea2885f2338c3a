// Random key streams through the whole program: whatever is pressed, and whenever,
// nothing may crash, the game may end only through the quit prompt, and its state
// must hold at the start of every pass of the play loop.
//
// ZEMK_FUZZ_SEEDS, ZEMK_FUZZ_FIRST_SEED and ZEMK_FUZZ_MINUTES (virtual minutes per
// seed) make the run longer; scripts/fuzz.sh sets them. A failing seed leaves its
// key script in the temporary directory, with the zemk-replay command that replays it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/fuzz/random_keys.h"
#include "tests/soak/game_driver.h"
#include "tests/support/replay_run.h"
#include "tools/zemk-replay/replay.h"

namespace drive {
namespace {

uint64_t EnvNumber(const char* name, uint64_t fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::strtoull(v, nullptr, 10) : fallback;
}

struct FuzzRun {
  Outcome outcome;
  Faults faults;
  std::string script;
  std::string state;  // the game state at the end, as zemk-replay's --state writes it
  machine::FrameBuffer screen;
  machine::TimeOfDay clock;
  bool fm = true;
  std::string ReplayCommand(const std::string& keys_file) const {
    char c[16];
    std::snprintf(c, sizeof c, "%02d:%02d:%02d.%02d", clock.hour, clock.minute, clock.second, clock.hundredths);
    return "zemk-replay --keys " + keys_file + " --clock " + c + " --until " +
           std::to_string(outcome.end_ns / NsPerMs + 1) + (fm ? "" : " --no-fm");
  }
};

// One seed: its own time of day, with or without the synthesizer, and its key stream.
FuzzRun FuzzSeed(uint64_t seed, uint64_t until_ms, bool skip_idle_polls = true) {
  FuzzRun run;
  std::mt19937_64 setup(seed * 7919 + 1);
  run.clock = {static_cast<int>(setup() % 24), static_cast<int>(setup() % 60), static_cast<int>(setup() % 60),
               static_cast<int>(setup() % 100)};
  run.fm = seed % 3 != 0;
  RandomKeys player(seed);
  Options options;
  options.clock = run.clock;
  options.fm = run.fm;
  options.until_ns = until_ms * NsPerMs;
  options.skip_idle_polls = skip_idle_polls;
  options.on_key = [&player](uint64_t t_ns, bool down, machine::KeyCode key) {
    player.Record(t_ns / NsPerMs, down, key);
  };
  Game game(player, options);
  player.Begin(game.host());
  try {
    run.outcome = game.Run();
    if (run.outcome.exited && run.outcome.exit_code != 1)
      run.faults.Add(Where(run.outcome.end_ns) + "the program ended with exit code " +
                     std::to_string(run.outcome.exit_code));
  } catch (const std::exception& e) {
    run.outcome.end_ns = machine::TheMachine().Now();
    run.faults.Add(Where(run.outcome.end_ns) + "exception from the game: " + e.what());
  }
  for (const std::string& f : player.faults.list) run.faults.Add(f);
  run.faults.total += player.faults.total - player.faults.list.size();
  run.script = player.Script("seed " + std::to_string(seed));
  run.state = replay::StateJson();
  run.screen = machine::TheMachine().screen;
  return run;
}

TEST(RandomKeys, GameStateHoldsWhateverIsPressed) {
  const uint64_t seeds = EnvNumber("ZEMK_FUZZ_SEEDS", 10);
  const uint64_t first = EnvNumber("ZEMK_FUZZ_FIRST_SEED", 1);
  const uint64_t minutes = EnvNumber("ZEMK_FUZZ_MINUTES", 30);
  uint64_t virtual_ns = 0, fields = 0, passes = 0, quits = 0;
  for (uint64_t seed = first; seed < first + seeds; ++seed) {
    FuzzRun run = FuzzSeed(seed, minutes * 60'000);
    virtual_ns += run.outcome.end_ns;
    fields += run.outcome.fields;
    passes += run.outcome.passes;
    quits += run.outcome.exited;
    if (!run.faults.empty()) {
      std::filesystem::path keys =
          std::filesystem::temp_directory_path() / ("zemk-fuzz-seed-" + std::to_string(seed) + ".keys");
      std::ofstream(keys) << run.script;
      ADD_FAILURE() << "seed " << seed << ":\n" << run.faults.Text() << "replay: " << run.ReplayCommand(keys.string());
    }
  }
  std::printf("fuzzed %llu seeds: %.1f virtual minutes, %llu fields, %llu passes, %llu quit through the prompt\n",
              static_cast<unsigned long long>(seeds), static_cast<double>(virtual_ns) / 60e9,
              static_cast<unsigned long long>(fields), static_cast<unsigned long long>(passes),
              static_cast<unsigned long long>(quits));
  EXPECT_GT(passes, 0u) << "the play loop announces no passes, so its state went unchecked";
}

// The clock's jumps over idle polling must land the game where polling all along
// would have: same screen, same state, same end.
TEST(RandomKeys, SkippingIdlePollsChangesNothing) {
  for (uint64_t seed : {11u, 12u}) {
    FuzzRun skipping = FuzzSeed(seed, 6000, true);
    FuzzRun polling = FuzzSeed(seed, 6000, false);
    EXPECT_GT(skipping.outcome.skipped_ns, 0u) << seed;
    EXPECT_EQ(polling.outcome.skipped_ns, 0u) << seed;
    EXPECT_EQ(skipping.state, polling.state) << seed;
    EXPECT_EQ(skipping.outcome.end_ns, polling.outcome.end_ns) << seed;
    EXPECT_EQ(skipping.outcome.fields, polling.outcome.fields) << seed;
    EXPECT_TRUE(skipping.screen.pixels == polling.screen.pixels) << seed;
  }
}

// The key script a run writes replays the same run in zemk-replay, so a failing
// seed can be looked at with every tool that takes a key script.
TEST(RandomKeys, ItsKeyScriptReplaysTheSameRun) {
  for (uint64_t seed : {21u, 22u, 23u}) {
    FuzzRun run = FuzzSeed(seed, 240'000);
    ASSERT_TRUE(run.faults.empty()) << run.faults.Text();
    test::TempDir dir;
    const std::string state_file = (dir.path() / "state.json").string();
    replay::Options options;
    options.keys_text = run.script;
    options.clock = run.clock;
    options.no_fm = !run.fm;
    options.until_ms = run.outcome.end_ns / NsPerMs + (run.outcome.exited ? 1 : 0);
    if (!run.outcome.exited) options.states.push_back({run.outcome.end_ns / NsPerMs, state_file});
    std::istringstream in;
    std::ostringstream out, err;
    replay::Outcome replayed = replay::Run(options, in, out, err);
    ASSERT_EQ(replayed.status, 0) << err.str();
    EXPECT_EQ(replayed.exited, run.outcome.exited) << seed;
    if (run.outcome.exited) {
      EXPECT_EQ(replayed.exit_code, run.outcome.exit_code) << seed;
      EXPECT_EQ(replayed.end_ns, run.outcome.end_ns) << seed;
    } else {
      EXPECT_EQ(test::ReadFile(state_file), run.state) << seed;
    }
  }
}

}  // namespace
}  // namespace drive
