// The whole program through zemk-replay: the intro's choice lays the first field,
// the tank is driven, and the quit prompt ends the run.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/status_bar.h"
#include "tests/support/expected_field.h"
#include "tests/support/outputs.h"
#include "tests/support/palette.h"
#include "tests/support/replay_run.h"

namespace {

using test::Rgb;

// Title, credits, a level key (or none: Enter alone chooses level 1), Enter, taunt.
std::string IntroKeys(const std::string& level_key) {
  std::string keys = "500 tap Space\n1500 tap Space\n";
  if (!level_key.empty()) keys += "2500 tap " + level_key + "\n";
  return keys + "3000 tap Enter\n4000 tap Space\n";
}

using Grid = test::FieldGrid;

// The field the generator lays for a seed as the play loop shows it, and the seed
// after the last draw.
Grid Layout(uint32_t seed, int small_cells, char zone, uint32_t& seed_after) {
  seed_after = seed;
  Grid g = test::ExpectedField(seed_after, small_cells, zone);
  // The play loop's first pass marks the tank's cell, over a bomb drawn there too.
  const int rows = small_cells == 0 ? 7 : 14, cols = small_cells == 0 ? 10 : 20;
  g[static_cast<size_t>(rows)][static_cast<size_t>(cols)] = 1;
  return g;
}

// The seed the clock gives at `ms` into a run started at 12:34:56.78.
uint32_t ClockSeed(uint64_t ms) {
  uint64_t hundredths = ((12 * 60 + 34) * 60 + 56) * 100 + 78 + ms / 10;
  uint32_t h = static_cast<uint32_t>(hundredths % 100), s = static_cast<uint32_t>(hundredths / 100 % 60),
           m = static_cast<uint32_t>(hundredths / 6000 % 60), hr = static_cast<uint32_t>(hundredths / 360000 % 24);
  return m | hr << 8 | h << 16 | s << 24;
}

// Each level's first field: its board size and zone, laid from the time of day at
// which the field began, with the start cell marked.
TEST(WholeGame, FirstFieldIsLaidForTheChosenLevelFromTheClock) {
  struct Case {
    const char* key;
    int small_cells;
    char zone;
    const char* letter;
  };
  for (const Case& k :
       {Case{"", 0, 'N', "A"}, Case{"2", 0, 'Z', "B"}, Case{"3", 1, 'N', "C"}, Case{"4", 1, 'Z', "D"}}) {
    SCOPED_TRACE(k.letter);
    test::ReplayRun run =
        test::RunReplay({"--clock", "12:34:56.78", "--until", "4600", "--state", "4500:s.json"}, IntroKeys(k.key));
    ASSERT_EQ(run.status, 0) << run.err;
    test::GameState s = test::ReadState(run.Path("s.json"));
    EXPECT_EQ(s.small_cells, k.small_cells);
    EXPECT_EQ(s.zone_mode, std::string(1, k.zone));
    EXPECT_EQ(s.skill_letter, k.letter);
    EXPECT_EQ(s.tank_row, k.small_cells == 0 ? 7 : 14);
    EXPECT_EQ(s.tank_col, k.small_cells == 0 ? 10 : 20);
    EXPECT_EQ(s.tank_x, k.small_cells == 0 ? 550 : 576);
    EXPECT_EQ(s.tank_y, k.small_cells == 0 ? 350 : 377);
    // The field was laid after the taunt's key at 4000 ms, within the next few.
    std::optional<uint64_t> laid_at;
    for (uint64_t ms = 3900; ms <= 4500; ms += 10) {
      uint32_t after = 0;
      Grid g = Layout(ClockSeed(ms), k.small_cells, k.zone, after);
      if (after == s.random_seed && g == s.minefield) laid_at = ms;
    }
    ASSERT_TRUE(laid_at.has_value()) << "no time of day in the run gives this field";
    EXPECT_GE(*laid_at, 4000u);
  }
}

// Level 1: an arrow held against the edge does nothing and is silent; a move up
// leaves the start cell light red; Esc and Y end the run with exit code 1 on a
// black screen.
TEST(WholeGame, EdgeMoveAndQuit) {
  std::string keys = IntroKeys("") +
                     "4300 down Down\n5300 up Down\n"
                     "5500 tap Up\n"
                     "6500 tap Esc\n7000 tap Y\n";
  test::ReplayRun run =
      test::RunReplay({"--clock", "12:34:56.78", "--until", "9000", "--shot", "4250:field.png", "--shot",
                       "5400:edge.png", "--shot", "6200:moved.png", "--state", "6200:moved.json", "--shot",
                       "6800:prompt.png", "--shot", "9000:end.png", "--tone-log", "tones.txt"},
                      keys);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.LastLine().rfind("exit 1 at ", 0), 0u) << run.LastLine();

  std::vector<test::ToneEvent> tones = test::ReadToneLog(run.Path("tones.txt"));
  int during_hold = 0, during_move = 0;
  for (const test::ToneEvent& t : tones) {
    if (!t.on) continue;
    during_hold += t.ms >= 4250 && t.ms < 5500;
    during_move += t.ms >= 5500 && t.ms < 6200;
  }
  EXPECT_EQ(during_hold, 0);
  EXPECT_EQ(during_move, 56);

  test::Image field = test::ReadPng(run.Path("field.png"));
  test::Image edge = test::ReadPng(run.Path("edge.png"));
  EXPECT_TRUE(field.rgb == edge.rgb) << "holding Down at the bottom edge changed the screen";

  test::GameState moved = test::ReadState(run.Path("moved.json"));
  EXPECT_EQ(moved.tank_row, 6);
  EXPECT_EQ(moved.tank_col, 10);
  EXPECT_EQ(moved.minefield[7][10], 0);
  // The start cell, between its grid lines, is light red all over.
  test::Image after = test::ReadPng(run.Path("moved.png"));
  EXPECT_EQ(after.Count(Rgb(LightRed), 552, 352, 604, 404), 53 * 53);
  EXPECT_EQ(after.At(530, 380), Rgb(Red));  // the cell to its left is untouched
  EXPECT_EQ(after.At(20, 300), Rgb(LightBlue));

  test::Image prompt = test::ReadPng(run.Path("prompt.png"));
  // The light-cyan question.
  EXPECT_GT(prompt.Count(Rgb(LightCyan), StatusBar.x1, StatusBar.y1, StatusBar.x2, StatusBar.y2), 0);

  test::Image end = test::ReadPng(run.Path("end.png"));
  EXPECT_EQ(end.Count(Rgb(Black)), 640 * 480);
}

}  // namespace
