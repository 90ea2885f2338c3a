// The reveal after a victory on the large board, as a viewer of zemk-replay's shots
// sees it: the bombs appear one after another in reading order while the background
// flickers, the same on every run, and then the board stands on red.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/state.h"
#include "pictures/bomb.h"
#include "tests/support/outputs.h"
#include "tests/support/palette.h"
#include "tests/support/replay_inprocess.h"

namespace {

// The golden victory on level 1: its last message before the reveal ends at 22200 ms.
constexpr int RevealMs = 22200;
constexpr int AfterMs = 23100;  // the reveal long shown, the key that ends it not yet pressed

std::string VictoryScript() {
  std::ifstream in(std::string(ZEMK_SOURCE_DIR) + "/tests/golden/victory.keys");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Reveal {
  std::vector<test::Image> shots;          // every 10 ms from the reveal on, then the board after it
  std::vector<std::pair<int, int>> bombs;  // in reading order
};

Reveal RunReveal() {
  std::vector<std::string> args = {"--clock", "21:47:05.12", "--until", "23200", "--state", "22190:field.json"};
  std::vector<std::string> names;
  for (int ms = RevealMs; ms <= RevealMs + 700; ms += 10) names.push_back(std::to_string(ms));
  names.push_back(std::to_string(AfterMs));
  for (const std::string& n : names) args.insert(args.end(), {"--shot", n + ":" + n + ".png"});
  test::ReplayRun run = test::RunReplayInProcess(args, VictoryScript());
  EXPECT_EQ(run.status, 0) << run.err;
  Reveal r;
  for (const std::string& n : names) r.shots.push_back(test::ReadPng(run.Path(n + ".png")));
  const test::GameState field = test::ReadState(run.Path("field.json"));
  EXPECT_EQ(field.small_cells, 0);
  for (int row = 1; row <= 7; ++row)
    for (int col = 1; col <= 10; ++col)
      if (field.minefield[static_cast<size_t>(row)][static_cast<size_t>(col)] == CellBomb)
        r.bombs.emplace_back(row, col);
  return r;
}

// A bomb's body is dark grey at its centre.
bool BombShown(const test::Image& shot, std::pair<int, int> cell) {
  const ScreenPoint c = BombCentreInCell(0, cell.first, cell.second);
  return shot.At(c.x, c.y) == test::Rgb(DarkGray);
}

// The background: the top-left corner of the last row's first cell, which no bomb reaches.
uint32_t Background(const test::Image& shot) { return shot.At(49, 353); }

TEST(RevealFlicker, BombsAppearInReadingOrderOnAFlickeringBackground) {
  const Reveal r = RunReveal();
  ASSERT_GE(r.bombs.size(), 5u);
  std::set<uint32_t> backgrounds;
  size_t shown_before = 0;
  for (size_t i = 0; i + 1 < r.shots.size(); ++i) {
    SCOPED_TRACE("shot at " + std::to_string(RevealMs + 10 * static_cast<int>(i)) + " ms");
    // The bombs shown are the first ones in reading order, never fewer than before.
    size_t shown = 0;
    while (shown < r.bombs.size() && BombShown(r.shots[i], r.bombs[shown])) ++shown;
    for (size_t j = shown; j < r.bombs.size(); ++j) EXPECT_FALSE(BombShown(r.shots[i], r.bombs[j])) << j;
    EXPECT_GE(shown, shown_before);
    shown_before = shown;
    if (shown < r.bombs.size()) backgrounds.insert(Background(r.shots[i]));
  }
  EXPECT_GE(backgrounds.size(), 5u) << "the background flickers while the bombs appear";
  // Some tenths of a second in all, then every bomb on red.
  const test::Image& after = r.shots.back();
  for (auto cell : r.bombs) EXPECT_TRUE(BombShown(after, cell));
  EXPECT_EQ(Background(after), test::Rgb(Red));
  EXPECT_EQ(r.shots[r.shots.size() - 2].rgb, after.rgb) << "the reveal is over within 0.7 s";
}

TEST(RevealFlicker, ShotsDuringTheRevealAreTheSameOnEveryRun) {
  const Reveal first = RunReveal();
  const Reveal second = RunReveal();
  ASSERT_EQ(first.shots.size(), second.shots.size());
  for (size_t i = 0; i < first.shots.size(); ++i) EXPECT_EQ(first.shots[i].rgb, second.shots[i].rgb) << i;
}

}  // namespace
