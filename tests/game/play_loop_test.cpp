// The play loop on hand-laid fields: moves, edges, the neighbour count and its
// message, the slide onto a bomb, the quit prompt.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "game/state.h"
#include "game/status_bar.h"
#include "platform/graph/graph.h"
#include "tests/game/play_fixture.h"

namespace {

using play_test::PlayResult;
using play_test::PlaySetup;
using play_test::RunPlay;
using play_test::Snap;
using Cell2 = std::pair<int, int>;

int InBar(const Snap& s, int color) { return s.Count(color, StatusBar.x1, StatusBar.y1, StatusBar.x2, StatusBar.y2); }

int Pitch(uint8_t small_cells) { return small_cells == 0 ? 56 : 28; }

// The inside of a cell, between the thick grid lines.
struct Rect {
  int x1, y1, x2, y2;
};
Rect CellInside(uint8_t small_cells, int row, int col) {
  if (small_cells == 0) return {56 * col - 8, 56 * row - 40, 56 * col + 44, 56 * row + 12};
  return {28 * col + 20, 28 * row - 12, 28 * col + 44, 28 * row + 12};
}

std::string Describe(const Snap& s) {
  return "tank at (" + std::to_string(s.tank_row) + ", " + std::to_string(s.tank_col) + ") pixels (" +
         std::to_string(s.tank_x) + ", " + std::to_string(s.tank_y) + ")";
}

// ---------------------------------------------------------------- plain moves

struct MoveCase {
  const char* name;
  uint8_t small_cells;
  Cell2 from;
  const char* key;
  Cell2 to;
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }  // names the case in listings

class PlainMove : public ::testing::TestWithParam<MoveCase> {};

// One tap slides the tank one cell: the cell it left is emptied and shows light
// red all over (the image's margin trails behind), the new cell is marked, and the
// slide sounds one random tone per pixel step, for the whole step with large
// cells and for its first half with small cells.
TEST_P(PlainMove, SlidesOneCellAndLeavesALightRedCell) {
  const MoveCase& k = GetParam();
  PlaySetup setup;
  setup.small_cells = k.small_cells;
  setup.bombs = {{2, 3}};  // not in the way
  setup.tank = k.from;
  setup.keys = std::string("100 tap ") + k.key + "\n";
  setup.snapshots = {50, 700};
  PlayResult r = RunPlay(setup);
  ASSERT_EQ(r.snaps.size(), 2u);
  const Snap& before = r.snaps[0];
  const Snap& after = r.snaps[1];
  auto [x, y] = test::TankPixels(k.small_cells, k.to.first, k.to.second);
  EXPECT_EQ(after.tank_row, k.to.first) << Describe(after);
  EXPECT_EQ(after.tank_col, k.to.second) << Describe(after);
  EXPECT_EQ(after.tank_x, x);
  EXPECT_EQ(after.tank_y, y);
  EXPECT_EQ(after.CellAt(k.from.first, k.from.second), CellEmpty);
  EXPECT_EQ(after.CellAt(k.to.first, k.to.second), CellVisited);
  EXPECT_EQ(after.CellAt(2, 3), CellBomb);

  const Rect left = CellInside(k.small_cells, k.from.first, k.from.second);
  const int area = (left.x2 - left.x1 + 1) * (left.y2 - left.y1 + 1);
  EXPECT_LT(before.Count(LightRed, left.x1, left.y1, left.x2, left.y2), area) << "the tank stood there";
  EXPECT_EQ(after.Count(LightRed, left.x1, left.y1, left.x2, left.y2), area);
  // A cell the tank never touched keeps the red background.
  const Rect other = CellInside(k.small_cells, 3, 4);
  EXPECT_EQ(after.Count(Black, other.x1, other.y1, other.x2, other.y2),
            (other.x2 - other.x1 + 1) * (other.y2 - other.y1 + 1));

  const int steps = Pitch(k.small_cells);
  std::vector<scripted::ToneRecord> slide;
  for (const scripted::ToneRecord& t : r.tones)
    if (t.time_ns >= r.field_ready_ns) slide.push_back(t);
  ASSERT_EQ(slide.size(), static_cast<size_t>(k.small_cells == 0 ? 2 * steps : 3 * steps));
  const size_t per_step = k.small_cells == 0 ? 2 : 3;
  for (size_t i = 0; i < slide.size(); i += per_step) {
    ASSERT_TRUE(slide[i].on) << i;
    EXPECT_LT(slide[i].hz, 500);
    for (size_t j = 1; j < per_step; ++j) ASSERT_FALSE(slide[i + j].on) << i + j;
    // The tone lasts one Pause(5) (and the driver's own port work): the whole step,
    // or the first half of it.
    const double sounding = static_cast<double>(slide[i + 1].time_ns - slide[i].time_ns) / 1e6;
    EXPECT_GE(sounding, 5.0);
    EXPECT_LT(sounding, 6.0);
  }
  // A whole slide lasts 56 Pause(5) on both boards, plus the tone driver's port work.
  const double slide_ms = static_cast<double>(slide.back().time_ns - slide.front().time_ns) / 1e6;
  EXPECT_GE(slide_ms, 280.0);
  EXPECT_LT(slide_ms, 56 * 6.0);
}

const MoveCase MoveCases[] = {
    {"LargeUp", 0, {7, 10}, "Up", {6, 10}},       {"LargeLeft", 0, {7, 10}, "Left", {7, 9}},
    {"LargeDown", 0, {4, 5}, "Down", {5, 5}},     {"LargeRight", 0, {4, 5}, "Right", {4, 6}},
    {"LargeUpToRow1", 0, {2, 7}, "Up", {1, 7}},   {"LargeLeftToCol1", 0, {5, 2}, "Left", {5, 1}},
    {"SmallUp", 1, {14, 20}, "Up", {13, 20}},     {"SmallLeft", 1, {14, 20}, "Left", {14, 19}},
    {"SmallDown", 1, {13, 19}, "Down", {14, 19}}, {"SmallRight", 1, {9, 19}, "Right", {9, 20}},
    {"SmallUpToRow1", 1, {2, 8}, "Up", {1, 8}},   {"SmallLeftToCol1", 1, {6, 2}, "Left", {6, 1}},
};
INSTANTIATE_TEST_SUITE_P(Moves, PlainMove, ::testing::ValuesIn(MoveCases),
                         [](const ::testing::TestParamInfo<MoveCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- edges

struct EdgeCase {
  const char* name;
  uint8_t small_cells;
  Cell2 tank;
  const char* key;
  std::vector<Cell2> bombs;  // bombs in the border beyond the edge are never stepped on
};
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }  // names the case in listings

class EdgeHold : public ::testing::TestWithParam<EdgeCase> {};

// Holding an arrow against the edge of the board, typematic repeats and all, does
// nothing: no slide, no sound, no change on the screen.
TEST_P(EdgeHold, DoesNothing) {
  const EdgeCase& k = GetParam();
  PlaySetup setup;
  setup.small_cells = k.small_cells;
  setup.bombs = k.bombs;
  setup.tank = k.tank;
  setup.keys = std::string("100 down ") + k.key + "\n1900 up " + k.key + "\n";
  setup.snapshots = {90, 1800};
  PlayResult r = RunPlay(setup);
  ASSERT_EQ(r.snaps.size(), 2u);
  EXPECT_EQ(play_test::TonesOn(r, static_cast<double>(r.field_ready_ns) / 1e6), 0);
  const Snap& after = r.snaps[1];
  auto [x, y] = test::TankPixels(k.small_cells, k.tank.first, k.tank.second);
  EXPECT_EQ(after.tank_row, k.tank.first);
  EXPECT_EQ(after.tank_col, k.tank.second);
  EXPECT_EQ(after.tank_x, x);
  EXPECT_EQ(after.tank_y, y);
  EXPECT_TRUE(after.screen.pixels == r.snaps[0].screen.pixels);
  for (auto [br, bc] : k.bombs) EXPECT_EQ(after.CellAt(br, bc), CellBomb);
}

const EdgeCase EdgeCases[] = {
    {"LargeStartDown", 0, {7, 10}, "Down", {}},  {"LargeStartRight", 0, {7, 10}, "Right", {}},
    {"LargeTopUp", 0, {1, 5}, "Up", {{0, 5}}},   {"LargeLeftLeft", 0, {4, 1}, "Left", {{4, 0}}},
    {"SmallStartDown", 1, {14, 20}, "Down", {}}, {"SmallStartRight", 1, {14, 20}, "Right", {}},
    {"SmallTopUp", 1, {1, 12}, "Up", {{0, 12}}}, {"SmallLeftLeft", 1, {9, 1}, "Left", {{9, 0}}},
};
INSTANTIATE_TEST_SUITE_P(Edges, EdgeHold, ::testing::ValuesIn(EdgeCases),
                         [](const ::testing::TestParamInfo<EdgeCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- two arrows

// The port holds the most recent key event: of two arrows pressed together only
// the one pressed last counts, and once it is released the other, still held,
// does nothing either.
TEST(TwoArrows, OnlyTheLastPressedCounts) {
  struct Case {
    const char* keys;
    Cell2 to;
  };
  const Case cases[] = {
      {"100 down Left\n100 down Up\n200 up Up\n1500 up Left\n", {6, 10}},
      {"100 down Up\n100 down Left\n200 up Left\n1500 up Up\n", {7, 9}},
      // Left pressed during the slide up: the pass goes on to slide left as well,
      // and once Left is released the Up still held does nothing.
      {"100 down Up\n150 down Left\n500 up Left\n1200 up Up\n", {6, 9}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.keys);
    PlaySetup setup;
    setup.keys = k.keys;
    setup.snapshots = {1400};
    PlayResult r = RunPlay(setup);
    ASSERT_EQ(r.snaps.size(), 1u);
    EXPECT_EQ(r.snaps[0].tank_row, k.to.first) << Describe(r.snaps[0]);
    EXPECT_EQ(r.snaps[0].tank_col, k.to.second) << Describe(r.snaps[0]);
  }
}

// ---------------------------------------------------------------- the count

struct CountCase {
  const char* name;
  uint8_t small_cells;
  Cell2 tank;
  std::vector<Cell2> bombs;
  int count;
};
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }  // names the case in listings

class NeighbourCount : public ::testing::TestWithParam<CountCase> {};

// The status bar tells the bombs in the four cells next to the tank, each count in
// its own color and font; diagonal cells and the border beyond row 1 and column 1
// do not count.
TEST_P(NeighbourCount, MessageMatchesTheCount) {
  const CountCase& k = GetParam();
  PlaySetup setup;
  setup.small_cells = k.small_cells;
  setup.tank = k.tank;
  setup.bombs = k.bombs;
  setup.snapshots = {200};
  PlayResult r = RunPlay(setup);
  ASSERT_EQ(r.snaps.size(), 1u);
  const Snap& s = r.snaps[0];
  EXPECT_EQ(s.Counted(), k.count);
  const int colors[] = {LightRed, LightGreen, Yellow, White};
  for (int i = 0; i < 4; ++i) {
    int n = InBar(s, colors[i]);
    if (i == k.count) {
      EXPECT_GT(n, 0) << "color " << colors[i];
    } else {
      EXPECT_EQ(n, 0) << "color " << colors[i];
    }
  }
  // The 8x8 font at size 2 fills rows 440 to 455; the Triplex message starts higher.
  const int c = colors[k.count];
  if (k.count == 0) {
    EXPECT_GT(s.Count(c, 9, 430, 620, 439), 0);
  } else {
    EXPECT_EQ(s.Count(c, 9, 430, 620, 439) + s.Count(c, 9, 456, 620, 460), 0);
  }
  // The text starts at x = 10.
  EXPECT_EQ(s.Count(c, 0, 430, 9, 470), 0);
  EXPECT_GT(s.Count(c, 10, 430, 40, 470), 0);
}

const CountCase CountCases[] = {
    {"None", 0, {4, 5}, {}, 0},
    {"Below", 0, {4, 5}, {{5, 5}}, 1},
    {"Above", 0, {4, 5}, {{3, 5}}, 1},
    {"Right", 0, {4, 5}, {{4, 6}}, 1},
    {"Left", 0, {4, 5}, {{4, 4}}, 1},
    {"AboveAndRight", 0, {4, 5}, {{3, 5}, {4, 6}}, 2},
    {"BelowRightLeft", 0, {4, 5}, {{5, 5}, {4, 6}, {4, 4}}, 3},
    {"DiagonalsOnly", 0, {4, 5}, {{3, 4}, {3, 6}, {5, 4}, {5, 6}}, 0},
    {"BorderAboveRow1", 0, {1, 5}, {{0, 5}, {2, 5}}, 1},
    {"BorderLeftOfColumn1", 0, {4, 1}, {{4, 0}, {4, 2}, {3, 1}}, 2},
    {"SmallAboveAndLeft", 1, {10, 10}, {{9, 10}, {10, 9}}, 2},
    {"SmallAllButOne", 1, {14, 19}, {{13, 19}, {14, 18}, {14, 20}}, 3},
};
INSTANTIATE_TEST_SUITE_P(Counts, NeighbourCount, ::testing::ValuesIn(CountCases),
                         [](const ::testing::TestParamInfo<CountCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- onto a bomb

struct BombCase {
  const char* name;
  uint8_t small_cells;
  Cell2 tank;
  const char* key;
  Cell2 bomb;
};
void PrintTo(const BombCase& c, std::ostream* os) { *os << c.name; }  // names the case in listings

class BombStep : public ::testing::TestWithParam<BombCase> {};

// A slide onto a bomb takes the tank's pixels there but leaves its cell as it was;
// the bomb's cell is cleared before the explosion, and the other bombs stay for
// the reveal.
TEST_P(BombStep, SlidesOntoTheBombAndExplodes) {
  const BombCase& k = GetParam();
  PlaySetup setup;
  setup.small_cells = k.small_cells;
  setup.tank = k.tank;
  setup.bombs = {k.bomb, {1, 3}};
  // Down before the first pass, so that the bomb test, which reads the port before
  // the plain move does, sees it (a press landing between the two reads would
  // move the tank onto the bomb without exploding).
  setup.keys = std::string("0 down ") + k.key + "\n300 up " + k.key + "\n";
  setup.snapshots = {1500};  // the explosion is over, the reveal waits for a key
  PlayResult r = RunPlay(setup);
  ASSERT_EQ(r.snaps.size(), 1u);
  const Snap& s = r.snaps[0];
  auto [x, y] = test::TankPixels(k.small_cells, k.bomb.first, k.bomb.second);
  EXPECT_EQ(s.tank_x, x);
  EXPECT_EQ(s.tank_y, y);
  EXPECT_EQ(s.tank_row, k.tank.first);
  EXPECT_EQ(s.tank_col, k.tank.second);
  EXPECT_EQ(s.CellAt(k.bomb.first, k.bomb.second), CellEmpty);
  EXPECT_EQ(s.CellAt(1, 3), CellBomb);
  // The slide's tones, then the explosion's falling sweep from 150 Hz.
  const int steps = Pitch(k.small_cells);
  std::vector<int> on;
  for (const scripted::ToneRecord& t : r.tones)
    if (t.on && t.time_ns >= r.field_ready_ns) on.push_back(t.hz);
  ASSERT_GT(on.size(), static_cast<size_t>(steps));
  EXPECT_EQ(on[static_cast<size_t>(steps)], 150);
}

const BombCase BombCases[] = {
    {"LargeUp", 0, {4, 5}, "Up", {3, 5}},     {"LargeDown", 0, {4, 5}, "Down", {5, 5}},
    {"LargeLeft", 0, {4, 5}, "Left", {4, 4}}, {"LargeRight", 0, {4, 5}, "Right", {4, 6}},
    {"SmallUp", 1, {8, 8}, "Up", {7, 8}},     {"SmallRight", 1, {8, 8}, "Right", {8, 9}},
};
INSTANTIATE_TEST_SUITE_P(Bombs, BombStep, ::testing::ValuesIn(BombCases),
                         [](const ::testing::TestParamInfo<BombCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- first move

// Whatever the clock lays, the first move up or left from the start is safe.
TEST(FirstMove, UpOrLeftFromTheStartNeverExplodes) {
  for (uint8_t small : {uint8_t{0}, uint8_t{1}})
    for (char zone : {'N', 'Z'})
      for (const char* key : {"Up", "Left"})
        for (int i = 0; i < 6; ++i) {
          PlaySetup setup;
          setup.small_cells = small;
          setup.zone_mode = zone;
          setup.hand_laid = false;
          setup.clock = {i * 3 % 24, i * 11 % 60, i * 17 % 60, i * 37 % 100};
          // Down before the first pass: the bomb test reads the port first.
          setup.keys = std::string("0 down ") + key + "\n300 up " + key + "\n";
          setup.snapshots = {700};
          setup.until_ms = 1200;
          PlayResult r = RunPlay(setup);
          SCOPED_TRACE(std::string(key) + " small " + std::to_string(small) + " clock " + std::to_string(i));
          ASSERT_EQ(r.snaps.size(), 1u);
          const Snap& s = r.snaps[0];
          const int row = small == 0 ? 7 : 14, col = small == 0 ? 10 : 20;
          EXPECT_EQ(s.tank_row, key[0] == 'U' ? row - 1 : row);
          EXPECT_EQ(s.tank_col, key[0] == 'U' ? col : col - 1);
          // One slide's tones and no sweep after it.
          EXPECT_EQ(play_test::TonesOn(r, static_cast<double>(r.field_ready_ns) / 1e6), Pitch(small));
        }
}

// ---------------------------------------------------------------- the exit cell

// Reaching the exit starts the celebration (its rising run of notes, up to 7902 Hz)
// only after the pass's remaining directions: Right pressed during the slide up
// takes the tank off the exit cell first, and there is no celebration.
TEST(ExitCell, VictoryComesAfterTheRemainingDirectionsOfThePass) {
  struct Case {
    const char* keys;
    Cell2 at;
    bool victory;
  };
  const Case cases[] = {
      {"0 down Up\n100 up Up\n", {1, 1}, true},
      {"0 down Up\n150 down Right\n400 up Right\n1400 up Up\n", {1, 2}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.keys);
    PlaySetup setup;
    setup.tank = Cell2{2, 1};
    setup.keys = k.keys;
    setup.snapshots = {1000};
    setup.until_ms = 1500;
    PlayResult r = RunPlay(setup);
    ASSERT_EQ(r.snaps.size(), 1u);
    EXPECT_EQ(r.snaps[0].tank_row, k.at.first) << Describe(r.snaps[0]);
    EXPECT_EQ(r.snaps[0].tank_col, k.at.second) << Describe(r.snaps[0]);
    bool top_note = false;
    for (const scripted::ToneRecord& t : r.tones) top_note |= t.on && t.hz == 7902;
    EXPECT_EQ(top_note, k.victory);
    if (!k.victory) {
      EXPECT_EQ(play_test::TonesOn(r, static_cast<double>(r.field_ready_ns) / 1e6), 2 * 56);
    }
  }
}

// ---------------------------------------------------------------- quit prompt

// Esc opens the prompt over the bar (its shadow is left as it was); other keys are
// ignored; N closes it and the next pass clears the bar and writes the count again,
// though the count has not changed.
TEST(QuitPrompt, NoReturnsToTheGameWithTheBarRedrawn) {
  PlaySetup setup;
  setup.bombs = {{6, 10}};
  setup.keys = "100 tap Esc\n400 tap A\n500 tap Right\n700 tap N\n";
  setup.snapshots = {90, 300, 650, 1000};
  PlayResult r = RunPlay(setup);
  ASSERT_EQ(r.snaps.size(), 4u);
  const Snap& game = r.snaps[0];
  const Snap& prompt = r.snaps[1];
  const Snap& still = r.snaps[2];
  const Snap& back = r.snaps[3];
  EXPECT_GT(InBar(game, LightGreen), 0);
  EXPECT_EQ(prompt.bombs_near, 4);
  EXPECT_GT(InBar(prompt, LightCyan), 0);
  EXPECT_EQ(InBar(prompt, LightGreen), 0);
  EXPECT_EQ(prompt.Count(Blue, 16, 461, 630, 470), (630 - 16 + 1) * 10);
  EXPECT_EQ(prompt.Count(Blue, 621, 440, 630, 470), 10 * 31);
  EXPECT_TRUE(still.screen.pixels == prompt.screen.pixels);
  EXPECT_EQ(still.tank_col, 10);
  EXPECT_EQ(back.tank_col, 10);
  EXPECT_EQ(back.Counted(), 1);
  EXPECT_EQ(InBar(back, LightCyan), 0);
  EXPECT_EQ(InBar(back, LightGreen), InBar(game, LightGreen));
  EXPECT_EQ(InBar(back, Magenta), InBar(game, Magenta));
  EXPECT_FALSE(r.exit_code.has_value());
}

TEST(QuitPrompt, YesEndsWithExitCodeOneOnABlackScreen) {
  PlaySetup setup;
  setup.keys = "100 tap Esc\n400 tap Y\n";
  PlayResult r = RunPlay(setup);
  ASSERT_TRUE(r.exit_code.has_value());
  EXPECT_EQ(*r.exit_code, 1);
  EXPECT_EQ(r.last_screen.background, Black);
  int lit = 0;
  for (uint8_t p : r.last_screen.pixels) lit += p != 0;
  EXPECT_EQ(lit, 0);
}

}  // namespace
