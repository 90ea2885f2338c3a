// A new field in-process: the bomb layout the generator gives for a time of day,
// the cells that are always free, and the board as drawn.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>

#include "game/new_field.h"
#include "game/state.h"
#include "pictures/tank.h"
#include "platform/graph/bgi_blocks.h"
#include "platform/graph/graph.h"
#include "platform/pc/pc.h"
#include "tests/support/expected_field.h"
#include "tests/support/test_host.h"

namespace {

using Grid = test::FieldGrid;

Grid ExpectedLayout(machine::TimeOfDay t, uint8_t small_cells, char zone) {
  uint32_t seed = test::SeedFromClock(t);
  return test::ExpectedField(seed, small_cells, zone);
}

Grid CurrentField() {
  Grid g{};
  for (int r = 0; r < FieldRows; ++r)
    for (int c = 0; c < FieldCols; ++c) g[static_cast<size_t>(r)][static_cast<size_t>(c)] = Cell(r, c);
  return g;
}

std::string Show(const Grid& g) {
  std::string s;
  for (const auto& row : g) {
    for (int v : row) s += static_cast<char>('0' + v);
    s += '\n';
  }
  return s;
}

class NewFieldTest : public test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_GE(RegisterBGIdriver(EgaVgaDriverBlock.data), 0);
    for (const EmbeddedBlock* b : {&GothicFontBlock, &SansSerifFontBlock, &SmallFontBlock, &TriplexFontBlock})
      ASSERT_GE(RegisterBGIfont(b->data), 0) << b->name;
    InitGraph(GraphDriver, GraphMode, "");
    BuildTankSprites();
    SetBkColor(Red);
  }
  void Lay(uint8_t small_cells, char zone, machine::TimeOfDay t) {
    SmallCells = small_cells;
    ZoneMode = zone;
    host.SetTimeOfDay(t);
    NewField();
  }
  int At(int x, int y) { return M().screen.At(x, y); }
};

struct LayoutCase {
  uint8_t small_cells;
  char zone;
  machine::TimeOfDay clock;
};

TEST_F(NewFieldTest, LayoutIsTheGeneratorsForTheTimeOfDay) {
  const LayoutCase cases[] = {
      {0, 'N', {0, 0, 0, 0}},     {0, 'Z', {0, 0, 0, 0}},     {1, 'N', {0, 0, 0, 0}}, {1, 'Z', {0, 0, 0, 0}},
      {0, 'N', {12, 34, 56, 78}}, {0, 'Z', {23, 59, 59, 99}}, {1, 'N', {7, 5, 3, 1}}, {1, 'Z', {18, 2, 44, 50}},
      {0, 'Z', {1, 0, 0, 0}},     {1, 'N', {0, 0, 1, 0}},
  };
  for (const LayoutCase& k : cases) {
    SCOPED_TRACE("small " + std::to_string(k.small_cells) + " zone " + k.zone + " at " + std::to_string(k.clock.hour) +
                 ":" + std::to_string(k.clock.minute) + ":" + std::to_string(k.clock.second) + "." +
                 std::to_string(k.clock.hundredths));
    // Draws made before do not matter: every field seeds anew.
    RandomSeed = 0xDEADBEEF;
    RandomBelow(77);
    Lay(k.small_cells, k.zone, k.clock);
    Grid expected = ExpectedLayout(k.clock, k.small_cells, k.zone);
    EXPECT_EQ(CurrentField(), expected) << "laid:\n" << Show(CurrentField()) << "expected:\n" << Show(expected);
  }
}

// Over many times of day: the border and everything beyond it stay empty, the exit
// and the cells around the start are free, the zone holds no bomb, the rows that
// nothing clears keep a bomb, and no row holds more bombs than draws.
TEST_F(NewFieldTest, FreeCellsAndBorderAreAlwaysEmpty) {
  for (uint8_t small : {uint8_t{0}, uint8_t{1}})
    for (char zone : {'N', 'Z'})
      for (int i = 0; i < 80; ++i) {
        machine::TimeOfDay t{i % 24, (i * 7) % 60, (i * 13) % 60, (i * 29) % 100};
        Lay(small, zone, t);
        SCOPED_TRACE("small " + std::to_string(small) + " zone " + zone + " case " + std::to_string(i));
        const int rows = small == 0 ? 7 : 14, cols = small == 0 ? 10 : 20, draws = small == 0 ? 2 : 5;
        for (int r = 0; r < FieldRows; ++r)
          for (int c = 0; c < FieldCols; ++c) {
            if (r >= 1 && r <= rows && c >= 1 && c <= cols) continue;
            ASSERT_EQ(Cell(r, c), CellEmpty) << r << "," << c;
          }
        EXPECT_EQ(Cell(rows - 1, cols), CellEmpty);
        EXPECT_EQ(Cell(rows, cols - 1), CellEmpty);
        EXPECT_EQ(Cell(rows - 1, cols - 1), CellEmpty);
        EXPECT_NE(Cell(rows, cols), CellEmpty);  // marked, or a bomb the play loop will mark over
        EXPECT_EQ(Cell(1, 1), CellEmpty);
        if (zone == 'N') {
          for (int c = 1; c <= cols; ++c) EXPECT_EQ(Cell(1, c), CellEmpty) << c;
        } else {
          EXPECT_EQ(Cell(1, 2), CellEmpty);
          EXPECT_EQ(Cell(2, 1), CellEmpty);
          EXPECT_EQ(Cell(2, 2), CellEmpty);
        }
        for (int r = 1; r <= rows; ++r) {
          int bombs = 0;
          for (int c = 1; c <= cols; ++c) bombs += Cell(r, c) == CellBomb;
          EXPECT_LE(bombs, draws) << "row " << r;
          if (r >= 3 && r <= rows - 2) {
            EXPECT_GE(bombs, 1) << "row " << r;
          }
        }
      }
}

TEST_F(NewFieldTest, PutsTheTankOnTheStartCell) {
  struct Case {
    uint8_t small_cells;
    int row, col, x, y;
  };
  for (const Case k : {Case{0, 7, 10, 550, 350}, Case{1, 14, 20, 576, 377}}) {
    TankRow = TankCol = TankX = TankY = 3;
    BombsNear = 2;
    PrevBombsNear = 1;
    Lay(k.small_cells, 'Z', {});
    EXPECT_EQ(TankRow, k.row);
    EXPECT_EQ(TankCol, k.col);
    EXPECT_EQ(TankX, k.x);
    EXPECT_EQ(TankY, k.y);
    EXPECT_EQ(BombsNear, 2);
    EXPECT_EQ(PrevBombsNear, 1);
  }
}

struct Board {
  const char* name;
  uint8_t small_cells;
  int pitch;
  int first_col_line;  // x of the leftmost vertical line drawn from the cell list
  int rows, cols;
  int exit_x2, exit_y2;  // the exit cell's far grid lines
};
void PrintTo(const Board& c, std::ostream* os) { *os << c.name; }  // names the case in listings

class EachBoard : public NewFieldTest, public ::testing::WithParamInterface<Board> {};

// The board as drawn: red cells inside thick light-red lines, light blue all round,
// the blue shadow, the empty magenta status bar with its shadow, the exit label in
// yellow inside the exit cell, and no tank yet.
TEST_P(EachBoard, DrawsTheBoard) {
  const Board& b = GetParam();
  Lay(b.small_cells, 'N', {9, 8, 7, 6});
  EXPECT_EQ(M().screen.background, Red);
  // Grid lines three pixels thick, rows 14 + pitch * i and columns from 46 to 606.
  for (int i = 0; i <= b.rows; ++i) {
    int y = 14 + b.pitch * i;
    for (int dy = -1; dy <= 1; ++dy) EXPECT_EQ(At(300, y + dy), LightRed) << "row " << y + dy;
  }
  for (int x = 46; x <= 606; x += b.pitch) {
    for (int dx = -1; dx <= 1; ++dx) EXPECT_EQ(At(x + dx, 200), LightRed) << "column " << x + dx;
  }
  // Inside every cell the red background (index 0).
  for (int r = 1; r <= b.rows; ++r)
    for (int c = 1; c <= b.cols; ++c) {
      int x = 46 + b.pitch * (c - 1) + b.pitch / 2, y = 14 + b.pitch * (r - 1) + b.pitch / 2;
      if (r == 1 && c == 1) continue;
      ASSERT_EQ(At(x, y), Black) << "cell " << r << "," << c;
    }
  // Outside: light blue, up to the screen's edges.
  for (auto [x, y] :
       {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}, {30, 200}, {300, 5}, {625, 20}, {300, 424}, {12, 465}})
    EXPECT_EQ(At(x, y), LightBlue) << x << "," << y;
  // With small cells the extra line at x = 45 widens the left edge by one pixel.
  EXPECT_EQ(At(44, 200), b.small_cells == 0 ? LightBlue : LightRed);
  EXPECT_EQ(At(43, 200), LightBlue);
  // The board's shadow along the bottom and the right.
  for (auto [x, y] : {std::pair{80, 408}, {618, 418}, {608, 35}, {618, 410}, {300, 413}, {613, 200}})
    EXPECT_EQ(At(x, y), Blue) << x << "," << y;
  EXPECT_EQ(At(79, 413), LightBlue);
  EXPECT_EQ(At(613, 34), LightBlue);
  EXPECT_EQ(At(619, 200), LightBlue);
  // The status bar and its shadow.
  for (auto [x, y] : {std::pair{9, 430}, {620, 460}, {300, 445}}) EXPECT_EQ(At(x, y), Magenta) << x << "," << y;
  for (auto [x, y] : {std::pair{16, 461}, {630, 470}, {621, 440}, {300, 466}, {625, 450}})
    EXPECT_EQ(At(x, y), Blue) << x << "," << y;
  EXPECT_EQ(At(8, 445), LightBlue);
  EXPECT_EQ(At(621, 439), LightBlue);
  EXPECT_EQ(At(15, 465), LightBlue);
  // The exit label: yellow, and only inside the exit cell.
  int yellow_inside = 0, yellow_total = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      if (At(x, y) != Yellow) continue;
      ++yellow_total;
      yellow_inside += x > 47 && x < b.exit_x2 - 1 && y > 15 && y < b.exit_y2 - 1;
    }
  EXPECT_GT(yellow_total, 0);
  EXPECT_EQ(yellow_inside, yellow_total);
  // The tank is not drawn: the start cell is plain red.
  int start_x = 46 + b.pitch * (b.cols - 1), start_y = 14 + b.pitch * (b.rows - 1);
  int lit = 0;
  for (int y = start_y + 2; y <= start_y + b.pitch - 2; ++y)
    for (int x = start_x + 2; x <= start_x + b.pitch - 2; ++x) lit += At(x, y) != Black;
  EXPECT_EQ(lit, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, EachBoard,
                         ::testing::Values(Board{"Large", 0, 56, 46, 7, 10, 102, 70},
                                           Board{"Small", 1, 28, 46, 14, 20, 74, 42}),
                         [](const ::testing::TestParamInfo<Board>& i) { return std::string(i.param.name); });

// Every field starts the graphics afresh; a long run of fields takes no more memory
// than the first, and the tank images survive.
TEST_F(NewFieldTest, FieldAfterFieldTakesNoMoreMemory) {
  Lay(0, 'N', {});
  const size_t used = M().HeapUsed();
  for (int i = 0; i < 100; ++i) Lay(static_cast<uint8_t>(i % 2), 'Z', {0, i % 60, 0, 0});
  EXPECT_EQ(M().HeapUsed(), used);
  SmallCells = 0;
  TankX = 100;
  TankY = 100;
  PutTank(CopyPut);
  EXPECT_EQ(At(100, 100), LightRed);
  EXPECT_EQ(At(110, 116), Green);  // a track end: the design origin lies at (108, 114)
}

}  // namespace
