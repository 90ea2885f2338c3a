// FloodFill: what closes a region, what it paints, and where it refuses to start.
#include <algorithm>
#include <cstdlib>
#include <queue>
#include <random>
#include <vector>

#include "tests/platform/graph/raster_fixture.h"

namespace graph_test {
namespace {

// Draws borders and mazes, floods them from a seed and compares the screen with counts worked out
// by hand, with single probes or with a separate fill. The fill is expected to spread to the four
// direct neighbours and to stop only at the border index or the screen edge, whatever other
// indices lie between. Snapshot copies the pixels, because Screen() returns a reference whose
// contents change with the next drawing call.
std::vector<uint8_t> Snapshot(const machine::FrameBuffer& s) { return {s.pixels.begin(), s.pixels.end()}; }

// A diamond of one-pixel diagonal lines: its border pixels touch only corner to corner.
void Diamond(int cx, int cy, int r) {
  Line(cx - r, cy, cx, cy - r);
  Line(cx, cy - r, cx + r, cy);
  Line(cx + r, cy, cx, cy + r);
  Line(cx, cy + r, cx - r, cy);
}

TEST_F(RasterTest, DiagonalChainOfBorderPixelsClosesTheRegion) {
  SetColor(LightRed);
  Diamond(100, 100, 20);
  // Counted before the flood, so that a border pixel painted over shows as a lower count
  // afterwards.
  const int border = CountOf(LightRed);
  SetFillStyle(SolidFill, LightBlue);
  FloodFill(100, 100, LightRed);
  EXPECT_EQ(Screen().At(100, 100), LightBlue);
  // The topmost inner pixel, 19 above the centre and right under the corner at (100, 80).
  EXPECT_EQ(Screen().At(100, 81), LightBlue);
  EXPECT_EQ(CountOf(LightRed), border);
  // Inside |dx| + |dy| < 20 exactly; nothing outside.
  for (auto [x, y] : PixelsOf(LightBlue)) EXPECT_LT(std::abs(x - 100) + std::abs(y - 100), 20) << x << "," << y;
  // The points with |dx| + |dy| <= 19 number 722 + 38 + 1 = 761, so a single missed pixel fails
  // here.
  EXPECT_EQ(CountOf(LightBlue), 2 * 19 * 19 + 2 * 19 + 1);
}

TEST_F(RasterTest, FillCrossesPixelsOfAnyNonBorderColor) {
  SetColor(LightRed);
  Rectangle(10, 10, 60, 40);
  // A wall in the fill color and scattered pixels of other colors inside.
  SetColor(LightBlue);
  // Cuts the inside in two from edge to edge. The seed lies to its left, so the right part is
  // painted only if the fill passes through pixels that already have the fill color.
  Line(30, 11, 30, 39);
  PutPixel(20, 20, Magenta);
  PutPixel(50, 30, Black);
  PutPixel(45, 15, LightBlue);
  SetFillStyle(SolidFill, LightBlue);
  FloodFill(15, 25, LightRed);
  // Columns 11 to 59 by rows 11 to 39, the inside without the outline: 1421 pixels.
  EXPECT_EQ(CountOf(LightBlue), 49 * 29);
  EXPECT_EQ(CountOf(LightRed), 2 * 51 + 2 * 29);
  EXPECT_EQ(Lit().size(), static_cast<size_t>(49 * 29 + 2 * 51 + 2 * 29));
}

TEST_F(RasterTest, FillInTheBorderColorStopsAtTheOutline) {
  SetColor(Yellow);
  Circle(200, 200, 30);
  SetFillStyle(SolidFill, Yellow);
  FloodFill(200, 200, Yellow);
  EXPECT_EQ(Screen().At(200, 200), Yellow);
  // One below the circle's bottom point (200, 230), where a leak would come out.
  EXPECT_EQ(Screen().At(200, 231), Black);
  EXPECT_EQ(Screen().At(0, 0), Black);
}

TEST_F(RasterTest, SeedOnTheBorderColorOrOffScreenPaintsNothing) {
  SetColor(DarkGray);
  Rectangle(10, 10, 50, 50);
  SetFillStyle(SolidFill, Cyan);
  const auto before = Snapshot(Screen());
  struct Seed {
    int x, y;
  };
  // The first seed lies on the rectangle's left edge, the next three are one pixel off the screen,
  // the last is far off.
  const Seed seeds[] = {{10, 30}, {-1, 0}, {640, 479}, {0, 480}, {-100000, 5}};
  for (const Seed& s : seeds) {
    FloodFill(s.x, s.y, DarkGray);
    EXPECT_EQ(Snapshot(Screen()), before) << s.x << "," << s.y;
  }
  // An index-0 screen with border 0: the seed itself is border-colored.
  FloodFill(100, 100, Black);
  EXPECT_EQ(Snapshot(Screen()), before);
}

TEST_F(RasterTest, WholeScreenFillFromTheBottomRightCorner) {
  SetFillStyle(SolidFill, LightBlue);
  // No pixel has the border color, so only the screen edges stop the fill.
  FloodFill(639, 479, LightRed);
  EXPECT_EQ(CountOf(LightBlue), machine::ScreenWidth * machine::ScreenHeight);
}

TEST_F(RasterTest, EmptyFillPatternFloodsWithIndexZero) {
  // Brown everywhere first, so that index 0 afterwards can only come from the fill.
  SetFillStyle(SolidFill, Brown);
  Bar(0, 0, 639, 479);
  SetColor(Green);
  Rectangle(100, 100, 120, 120);
  SetFillStyle(EmptyFill, Brown);
  FloodFill(110, 110, Green);
  EXPECT_EQ(CountOf(Black), 19 * 19);
  EXPECT_EQ(Screen().At(99, 99), Brown);
}

// The board of the game: thick light-red grid lines, then everything outside
// the grid flooded from the bottom-right pixel.
TEST_F(RasterTest, FieldGridFillLeavesTheCellsAlone) {
  SetBkColor(Red);
  SetColor(LightRed);
  SetLineStyle(0, 0, 3);
  // Centre rows 14, 70, ..., 406, each three pixels thick. The verticals below, at x = 46, 102,
  // ..., 606, run down to 407 to reach the lowest row of the last one.
  for (int i = 0; i <= 7; ++i) Line(46, 14 + 56 * i, 606, 14 + 56 * i);
  for (int i = 1; i <= 11; ++i) Line(56 * i - 10, 14, 56 * i - 10, 407);
  SetFillStyle(SolidFill, LightBlue);
  FloodFill(639, 479, LightRed);
  struct Probe {
    int x, y, color;
  };
  // The outer verticals cover x = 45 to 47 and 605 to 607, so 44 and 608 are the first columns
  // outside. (48, 16) and (604, 404) are the extreme corners inside the cells. They keep index 0
  // under the red background, which changes only the color shown.
  const Probe probes[] = {{0, 0, 9},     {639, 479, 9}, {44, 200, 9},  {608, 200, 9}, {300, 11, 9},
                          {300, 410, 9}, {100, 100, 0}, {580, 380, 0}, {48, 16, 0},   {604, 404, 0},
                          {46, 14, 12},  {45, 200, 12}, {607, 200, 12}};
  for (const Probe& p : probes) EXPECT_EQ(Screen().At(p.x, p.y), p.color) << p.x << "," << p.y;
}

// Against a plain breadth-first fill on random mazes of border pixels, with the
// fill color and other colors scattered through the region.
TEST_F(RasterTest, MatchesABreadthFirstFillOnRandomMazes) {
  constexpr int W = machine::ScreenWidth;
  std::mt19937 rng(77);
  const uint8_t palette[] = {LightRed, LightRed, LightRed, Black, Black, Black, LightBlue, Magenta};
  for (int round = 0; round < 20; ++round) {
    for (int y = 0; y < machine::ScreenHeight; ++y)
      for (int x = 0; x < W; ++x)
        PutPixel(x, y, (x >= 100 && x < 180 && y >= 100 && y < 160) ? palette[rng() % 8] : uint8_t{Black});
    const int sx = 100 + static_cast<int>(rng() % 80), sy = 100 + static_cast<int>(rng() % 60);
    // Copied before FloodFill. If the seed is a border pixel the copy stays as it is, and the
    // flood must paint nothing.
    std::vector<uint8_t> want(Screen().pixels.begin(), Screen().pixels.end());
    if (want[static_cast<size_t>(sy * W + sx)] != LightRed) {
      std::vector<bool> seen(want.size());
      std::queue<std::pair<int, int>> todo;
      todo.push({sx, sy});
      // Marked when queued, not when taken out, so a pixel enters the queue at most once.
      seen[static_cast<size_t>(sy * W + sx)] = true;
      while (!todo.empty()) {
        // auto copies the pair, so x and y outlive the pop.
        auto [x, y] = todo.front();
        todo.pop();
        want[static_cast<size_t>(y * W + x)] = LightBlue;
        // No diagonal steps, or the reference would slip between border pixels that touch only at
        // their corners.
        const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (auto [nx, ny] : next) {
          if (!machine::FrameBuffer::OnScreen(nx, ny)) continue;
          const auto i = static_cast<size_t>(ny * W + nx);
          // The screen still shows the unpainted maze, as FloodFill runs only after this loop.
          if (seen[i] || Screen().pixels[i] == LightRed) continue;
          seen[i] = true;
          todo.push({nx, ny});
        }
      }
    }
    SetFillStyle(SolidFill, LightBlue);
    FloodFill(sx, sy, LightRed);
    ASSERT_TRUE(std::equal(want.begin(), want.end(), Screen().pixels.begin())) << "round " << round;
  }
}

}  // namespace
}  // namespace graph_test
