// Many fields in one run of the whole program: walking onto a bomb on every field
// (through the explosion, the intro and each of the four levels), and walking to
// the exit field after field up to the top level and its repetition. Memory must
// not grow from field to field, every layout must be valid, and the play loop's
// state must hold at every pass.
#include <gtest/gtest.h>

#include "tests/soak/game_driver.h"
#include "tests/soak/soak_player.h"

namespace drive {
namespace {

constexpr uint64_t Fields = 200;
constexpr uint64_t MiB = 1024 * 1024;

// AddressSanitizer keeps freed blocks in quarantine, so resident memory says nothing
// about growth there; the plain build checks it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool PlainAllocator = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool PlainAllocator = false;
#else
constexpr bool PlainAllocator = true;
#endif
#else
constexpr bool PlainAllocator = true;
#endif

struct SoakRun {
  Outcome outcome;
  uint64_t rss_early = 0, rss_late = 0;
};

SoakRun Soak(SoakPlayer& player, machine::TimeOfDay clock) {
  Options options;
  options.clock = clock;
  Game game(player, options);
  player.Begin(game.host());
  SoakRun run;
  run.outcome = game.Run();
  return run;
}

TEST(Soak, BombOnEveryFieldThroughEveryLevel) {
  SoakRun run;
  SoakPlayer::Options options;
  options.goal = SoakPlayer::Goal::Bomb;
  options.fields = Fields;
  options.on_field = [&run](uint64_t n) {
    if (n == 21) run.rss_early = ResidentBytes();
    if (n == Fields + 1) run.rss_late = ResidentBytes();
  };
  SoakPlayer player(options);
  run.outcome = Soak(player, {13, 37, 5, 42}).outcome;

  EXPECT_TRUE(player.faults.empty()) << player.faults.Text();
  EXPECT_FALSE(run.outcome.exited) << "exit code " << run.outcome.exit_code;
  EXPECT_EQ(player.fields_done(), Fields);
  EXPECT_EQ(player.explosions, Fields);
  for (int level = 1; level <= 4; ++level)
    EXPECT_EQ(player.fields_at_level[static_cast<size_t>(level)], Fields / 4) << level;
  EXPECT_GT(run.outcome.passes, Fields) << "the play loop announces no passes, so its state went unchecked";
  if (PlainAllocator) {
    EXPECT_LE(run.rss_late, run.rss_early + MiB) << "resident memory grew from field 20 to field " << Fields;
  }
}

TEST(Soak, ExitAfterExitUpToTheTopLevelAndOn) {
  SoakRun run;
  SoakPlayer::Options options;
  options.goal = SoakPlayer::Goal::Exit;
  options.fields = Fields;
  options.on_field = [&run](uint64_t n) {
    if (n == 21) run.rss_early = ResidentBytes();
    if (n == Fields + 1) run.rss_late = ResidentBytes();
  };
  SoakPlayer player(options);
  run.outcome = Soak(player, {8, 0, 0, 0}).outcome;

  EXPECT_TRUE(player.faults.empty()) << player.faults.Text();
  EXPECT_EQ(player.fields_done(), Fields);
  // A field whose exit is walled off by bombs ends on a bomb; the level is chosen again.
  EXPECT_EQ(player.victories + player.explosions, Fields);
  EXPECT_EQ(player.explosions, player.blocked);
  EXPECT_GT(player.victories, Fields / 2);
  EXPECT_GE(player.fields_at_level[1], 1u);
  EXPECT_GT(player.fields_at_level[4], Fields / 2);
  EXPECT_GT(run.outcome.passes, Fields) << "the play loop announces no passes, so its state went unchecked";
  if (PlainAllocator) {
    EXPECT_LE(run.rss_late, run.rss_early + MiB) << "resident memory grew from field 20 to field " << Fields;
  }
}

// The taunt dismissed with Right held down: the rest of the pass that stepped onto
// the bomb, and the passes after it, play the new field with Right down. Small
// fields alternate with large ones, so the board size changes under that pass.
TEST(Soak, ArrowHeldFromTheTauntActsOnTheNewBoard) {
  SoakPlayer::Options options;
  options.goal = SoakPlayer::Goal::Bomb;
  options.fields = 12;
  options.level_of = [](uint64_t n) { return n % 2 == 1 ? 3 : 1; };
  options.taunt_key = "Right";
  options.taunt_hold_ms = 1500;
  SoakPlayer player(options);
  Outcome outcome = Soak(player, {10, 20, 30, 40}).outcome;

  EXPECT_TRUE(player.faults.empty()) << player.faults.Text();
  EXPECT_EQ(player.fields_done(), options.fields);
  EXPECT_GT(outcome.passes, options.fields);
}

}  // namespace
}  // namespace drive
