// Stepping onto a bomb in the whole program: the sweep's tones, the reveal against
// the field's state dump, the game-over screen and the two keys it takes to leave.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "game/status_bar.h"
#include "tests/game/explode_scenario.h"
#include "tests/support/outputs.h"
#include "tests/support/palette.h"
#include "tests/support/replay_run.h"

namespace {

using endgame::CellPos;

using test::Rgb;

int Count(const test::Image& img, uint32_t color, int x1, int y1, int x2, int y2) {
  return img.Count(color, x1, y1, x2, y2);
}
int InBar(const test::Image& img, uint32_t color) {
  return img.Count(color, StatusBar.x1, StatusBar.y1, StatusBar.x2, StatusBar.y2);
}

// One board to play: the digit typed at the level prompt, and the small_cells and zone_mode values
// the state dump must then show. PrintTo lets gtest name a failing case by its key.
struct LevelCase {
  const char* name;
  char key;
  int small_cells;
  char zone;
  friend void PrintTo(const LevelCase& k, std::ostream* os) { *os << "level key " << k.key; }
};

class ExplodeScenario : public ::testing::TestWithParam<LevelCase> {};

// Two runs of one growing key script: the first stops after the intro to read the field and plan
// the walk, the second replays the same keys under the same clock and goes on through the bomb,
// with all dumps and shots taken there.
TEST_P(ExplodeScenario, StepOntoABomb) {
  const LevelCase& k = GetParam();
  endgame::Scenario sc("09:15:42.37");
  sc.Intro(k.key);
  const test::GameState field = sc.StateNow();
  ASSERT_EQ(field.small_cells, k.small_cells);
  ASSERT_EQ(field.zone_mode, std::string(1, k.zone));
  std::optional<endgame::BombStep> plan = endgame::PlanBombStep(field);
  ASSERT_TRUE(plan) << "no bomb within reach on this field";

  // Each move advances sc.t by 400 ms, so a three-move walk from 8000 puts the step onto the bomb
  // at 9200. All later times are offsets from that moment.
  sc.Walk(plan->walk);
  const int t_step = sc.t;
  sc.Tap(plan->step.key, 600);
  sc.Tap("Space", 1400);  // during the sweep: thrown away by the reveal's wait
  sc.Tap("Space", 1000);  // ends the reveal
  sc.Tap("Space", 1000);  // ends the game-over screen
  auto at = [&](int dt) { return std::to_string(t_step + dt); };
  // Each shot falls between two keys: the reveal at +1900 precedes the Space at +2000, and the
  // game-over screen at +2900 precedes the one at +3000. Changing a gap above means moving these
  // offsets too.
  test::ReplayRun run =
      sc.Run({"--tone-log", "tones.txt", "--state", at(-50) + ":field.json", "--shot", at(700) + ":sweep.png", "--shot",
              at(1900) + ":reveal.png", "--shot", at(2900) + ":over.png", "--state", at(2900) + ":over.json", "--shot",
              at(3600) + ":after.png"},
             t_step + 3700);
  ASSERT_EQ(run.status, 0) << run.err;
  const test::GameState before = test::ReadState(run.Path("field.json"));
  // The plan came from a separate run, so this confirms that the bomb is in the same cell here.
  ASSERT_TRUE(endgame::IsBomb(before, plan->bomb));

  // The tank slid onto the bomb: the square and the wreck are where the sprite was put.
  const int tank_x = k.small_cells == 0 ? 56 * plan->bomb.col - 10 : 28 * plan->bomb.col + 16;
  const int tank_y = k.small_cells == 0 ? 56 * plan->bomb.row - 42 : 28 * plan->bomb.row - 15;
  // Offsets from the square's top left corner. On the large board a bomb at row 3, column 2 gives
  // the corner (102, 126), the centre (132, 156) and the far corner (158, 182).
  const int centre = k.small_cells == 0 ? 30 : 15, side = k.small_cells == 0 ? 56 : 28;

  {
    SCOPED_TRACE("the falling tone");
    std::vector<test::ToneEvent> tones = test::ReadToneLog(run.Path("tones.txt"));
    // Indices into tones rather than copies, so that the event following each tone can be looked
    // up below.
    std::vector<size_t> ons;
    for (size_t i = 0; i < tones.size(); ++i)
      if (tones[i].on && tones[i].ms > t_step) ons.push_back(i);
    std::optional<size_t> first;
    // Looks for 131 successive tones falling by 1 Hz, from 150 at j = 0 to 20 at j = 130. Writing
    // the bound as i + 131 keeps the unsigned arithmetic from wrapping when there are fewer tones.
    for (size_t i = 0; i + 131 <= ons.size() && !first; ++i) {
      bool run_matches = true;
      for (size_t j = 0; j < 131 && run_matches; ++j) run_matches = tones[ons[i + j]].hz == static_cast<int>(150 - j);
      if (run_matches) first = i;
    }
    ASSERT_TRUE(first) << "no run of tones from 150 down to 20 Hz";
    for (size_t j = 0; j < 131; ++j) {
      const size_t on = ons[*first + j];
      // The last tone needs an event after it too, or the reads below would run past the end.
      ASSERT_LT(on + 1, tones.size());
      EXPECT_FALSE(tones[on + 1].on);
      const double held = tones[on + 1].ms - tones[on].ms;
      EXPECT_GE(held, 5.0) << "step " << j;
      EXPECT_LT(held, 6.0) << "step " << j;
    }
  }
  {
    SCOPED_TRACE("mid-sweep");
    test::Image img = test::ReadPng(run.Path("sweep.png"));
    EXPECT_EQ(img.At(tank_x, tank_y), Rgb(LightRed));
    EXPECT_EQ(img.At(tank_x + side, tank_y + side), Rgb(LightRed));
    EXPECT_GT(InBar(img, Rgb(LightCyan)), 0) << "the blast's text";
  }
  {
    SCOPED_TRACE("the reveal");
    test::Image img = test::ReadPng(run.Path("reveal.png"));
    for (int r = 1; r <= endgame::Rows(before); ++r)
      for (int c = 1; c <= endgame::Cols(before); ++c) {
        const CellPos p{r, c};
        auto [fx, fy] = endgame::FusePixel(k.small_cells, p);
        // The cell stepped on takes the other branch: it holds the wreck, so no yellow fuse may
        // show there.
        if (endgame::IsBomb(before, p) && !(p == plan->bomb)) {
          auto [bx, by] = endgame::BallPixel(k.small_cells, p);
          EXPECT_EQ(img.At(bx, by), Rgb(DarkGray)) << "bomb at " << r << "," << c;
          EXPECT_EQ(img.At(fx, fy), Rgb(Yellow)) << "bomb at " << r << "," << c;
        } else {
          EXPECT_NE(img.At(fx, fy), Rgb(Yellow)) << "no bomb at " << r << "," << c;
        }
      }
    EXPECT_EQ(img.At(tank_x + centre, tank_y + centre), Rgb(Blue)) << "the last spark";
    EXPECT_EQ(img.At(tank_x, tank_y), Rgb(LightRed));
    EXPECT_EQ(img.At(tank_x + side, tank_y + side), Rgb(LightRed));
    EXPECT_GT(InBar(img, Rgb(Yellow)), 0) << "the closing text";
    // None of the blast's text may remain under the closing text.
    EXPECT_EQ(InBar(img, Rgb(LightCyan)), 0);
    EXPECT_GT(img.Count(Rgb(Red)), 0) << "the background is still red";
  }
  {
    SCOPED_TRACE("game over");
    test::Image img = test::ReadPng(run.Path("over.png"));
    // The four counts add up to the whole screen only if no other colour is left on it.
    EXPECT_EQ(img.Count(Rgb(Black)) + img.Count(Rgb(LightBlue)) + img.Count(Rgb(LightRed)) + img.Count(Rgb(White)),
              640 * 480);
    EXPECT_GT(Count(img, Rgb(LightBlue), 240, 210, 383, 225), 0);
    // Equal counts inside the box and on the whole screen mean that no pixel of this colour lies
    // outside the text's box.
    EXPECT_EQ(img.Count(Rgb(LightBlue)), Count(img, Rgb(LightBlue), 240, 210, 383, 225));
    EXPECT_GT(Count(img, Rgb(LightRed), 1, 260, 624, 275), 0);
    EXPECT_EQ(img.Count(Rgb(LightRed)), Count(img, Rgb(LightRed), 1, 260, 624, 275));
    // The white boxes are the coloured ones moved one pixel left and up, since each line is drawn
    // in both colours.
    EXPECT_GT(Count(img, Rgb(White), 239, 209, 382, 224), 0);
    EXPECT_GT(Count(img, Rgb(White), 0, 259, 623, 274), 0);
    const test::GameState over = test::ReadState(run.Path("over.json"));
    EXPECT_EQ(over.Bombs(), 0);
    for (const auto& row : over.minefield)
      for (int cell : row) EXPECT_EQ(cell, 0);
    // Clearing the field leaves the chosen board size and zone mode as they were.
    EXPECT_EQ(over.small_cells, k.small_cells);
    EXPECT_EQ(over.zone_mode, std::string(1, k.zone));
  }
  {
    SCOPED_TRACE("after the second key: the intro");
    test::Image img = test::ReadPng(run.Path("after.png"));
    EXPECT_LT(img.Count(Rgb(Black)), 640 * 480 / 2) << "the game-over screen is gone";
  }
}

// The large board has 7 by 10 cells and the small one 14 by 20, so both sets of drawing offsets
// are covered. The name becomes the test's suffix, which gtest requires to be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(Boards, ExplodeScenario,
                         ::testing::Values(LevelCase{"Large", '1', 0, 'N'}, LevelCase{"Small", '4', 1, 'Z'}),
                         [](const ::testing::TestParamInfo<LevelCase>& i) { return std::string(i.param.name); });

}  // namespace
