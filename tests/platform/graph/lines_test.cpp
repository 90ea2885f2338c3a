// Lines, relative lines and rectangles: pixel sets, thickness and the current position.
#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>

#include "tests/platform/graph/raster_fixture.h"

namespace graph_test {
namespace {

// Draws lines and rectangles and compares the lit pixels with sets built from the rules they
// should follow. A table of slopes and directions drives the parameterized tests, which look at
// the thin chain, the reversed line and the thick line in turn. The thick test takes the thin line
// as its reference, so it must draw that one before it sets the thickness, which then stays in
// force for later calls. The remaining tests cover the current position, the color and refused
// styles.
struct LineCase {
  std::string name;
  int x1, y1, x2, y2;
  int copy_dx, copy_dy;  // where the thick copies go: (0, 1) above and below, (1, 0) left and right
  friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }
};

// Copies go across the major axis: a line that is longer in y gets them left and right, the others
// above and below. The exact diagonal is a tie and counts as longer in x.
const LineCase LineCases[] = {
    {"zero_length", 100, 100, 100, 100, 0, 1},
    {"horizontal", 10, 50, 60, 50, 0, 1},
    {"horizontal_backwards", 60, 50, 10, 50, 0, 1},
    {"vertical", 30, 10, 30, 70, 1, 0},
    {"shallow", 10, 10, 70, 31, 0, 1},
    {"shallow_up", 10, 80, 70, 60, 0, 1},
    {"exact_diagonal", 10, 10, 50, 50, 0, 1},
    {"steep", 10, 10, 31, 70, 1, 0},
    {"steep_backwards", 31, 70, 10, 10, 1, 0},
};

class LineTableTest : public RasterTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineTableTest, ThinLineIsAConnectedChainIncludingBothEnds) {
  const LineCase& c = GetParam();
  SetColor(Yellow);
  Line(c.x1, c.y1, c.x2, c.y2);
  const PixelSet thin = PixelsOf(Yellow);
  EXPECT_EQ(thin, Lit());
  EXPECT_TRUE(thin.count({c.x1, c.y1}));
  EXPECT_TRUE(thin.count({c.x2, c.y2}));
  // One pixel per step along the major axis, each touching the previous one.
  const int major = std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1));
  // For shallow, 60 across and 21 down, this means 61 pixels. Together with the neighbour check
  // below it rules out gaps and doubled steps.
  EXPECT_EQ(static_cast<int>(thin.size()), major + 1);
  for (auto [x, y] : thin) {
    // The start has no previous pixel; in zero_length it is the only pixel and touches nothing.
    if (x == c.x1 && y == c.y1) continue;
    bool touches = false;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if ((dx || dy) && thin.count({x + dx, y + dy})) touches = true;
    EXPECT_TRUE(touches) << x << "," << y;
  }
}

TEST_P(LineTableTest, ReversedEndsGiveTheSamePixels) {
  const LineCase& c = GetParam();
  Line(c.x1, c.y1, c.x2, c.y2);
  const PixelSet forward = Lit();
  // Without this the first line's pixels would stay lit and hide any that the reversed line
  // misses.
  ClearViewPort();
  Line(c.x2, c.y2, c.x1, c.y1);
  EXPECT_EQ(Lit(), forward);
}

TEST_P(LineTableTest, ThickLineAddsExactlyTheTwoCopiesAcrossItsMajorAxis) {
  const LineCase& c = GetParam();
  Line(c.x1, c.y1, c.x2, c.y2);
  const PixelSet thin = Lit();
  ClearViewPort();
  SetLineStyle(0, 0, 3);
  Line(c.x1, c.y1, c.x2, c.y2);
  // The horizontal case gives three rows of 51 pixels, 153 in all; for sloped lines the copies
  // overlap and the set keeps each pixel once.
  const PixelSet expected =
      Union(Union(thin, Shifted(thin, c.copy_dx, c.copy_dy)), Shifted(thin, -c.copy_dx, -c.copy_dy));
  EXPECT_EQ(Lit(), expected);
}

// The name becomes part of the test's name, so it must be unique in the table and consist of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Lines, LineTableTest, ::testing::ValuesIn(LineCases),
                         [](const auto& p) { return p.param.name; });

TEST_F(RasterTest, ZeroLengthLineSetsOnePixel) {
  SetColor(Cyan);
  Line(200, 300, 200, 300);
  EXPECT_EQ(Lit(), (PixelSet{{200, 300}}));
  ClearViewPort();
  MoveTo(5, 6);
  LineRel(0, 0);
  EXPECT_EQ(Lit(), (PixelSet{{5, 6}}));
}

TEST_F(RasterTest, LineRelMovesTheCurrentPositionAndLineLeavesIt) {
  MoveTo(10, 20);
  LineRel(5, 0);
  EXPECT_EQ(GetX(), 15);
  EXPECT_EQ(GetY(), 20);
  LineRel(0, -4);  // continues from where the last one ended
  EXPECT_EQ(GetX(), 15);
  EXPECT_EQ(GetY(), 16);
  EXPECT_TRUE(Lit().count({10, 20}));
  EXPECT_TRUE(Lit().count({15, 16}));
  // Six pixels from x = 10 to 15, then four new ones, as the corner (15, 20) belongs to both
  // lines.
  EXPECT_EQ(Lit().size(), 6u + 4u);
  Line(100, 100, 200, 150);
  EXPECT_EQ(GetX(), 15);
  EXPECT_EQ(GetY(), 16);
}

TEST_F(RasterTest, LinesDrawInTheCurrentColor) {
  SetColor(LightBlue);
  Line(0, 0, 10, 0);
  SetColor(Black);
  Line(0, 0, 4, 0);  // black erases to index 0
  // Eleven pixels drawn, x = 0 to 4 erased.
  EXPECT_EQ(PixelsOf(LightBlue).size(), 6u);
  EXPECT_EQ(Screen().At(4, 0), Black);
}

TEST_F(RasterTest, RectangleIsItsFourEdgesWithBothCornersIncluded) {
  PixelSet perimeter;
  // The corners are inserted twice, which the set ignores.
  for (int x = 10; x <= 30; ++x) perimeter.insert({x, 20}), perimeter.insert({x, 40});
  for (int y = 20; y <= 40; ++y) perimeter.insert({10, y}), perimeter.insert({30, y});
  const int corners[][4] = {{10, 20, 30, 40}, {30, 40, 10, 20}, {30, 20, 10, 40}};
  for (const auto& k : corners) {
    ClearViewPort();
    Rectangle(k[0], k[1], k[2], k[3]);
    EXPECT_EQ(Lit(), perimeter) << k[0] << "," << k[1] << " " << k[2] << "," << k[3];
  }
}

TEST_F(RasterTest, ThickRectangleWidensEachEdgeAcrossItself) {
  SetLineStyle(0, 0, 3);
  Rectangle(10, 20, 30, 40);
  const PixelSet lit = Lit();
  for (int y = 19; y <= 21; ++y) EXPECT_TRUE(lit.count({20, y})) << y;  // top edge
  for (int x = 29; x <= 31; ++x) EXPECT_TRUE(lit.count({x, 30})) << x;  // right edge
  // The top edge covers rows 19 to 21, so 18 and 22 are the first rows beyond it. Likewise the
  // left edge covers x = 9 to 11, and 12 must stay dark.
  EXPECT_FALSE(lit.count({20, 22}));
  EXPECT_FALSE(lit.count({20, 18}));
  EXPECT_FALSE(lit.count({12, 30}));
}

TEST_F(RasterTest, UnsupportedThicknessIsIgnored) {
  SetLineStyle(0, 0, 3);
  // Refused as a whole: the thickness of 3 set before stays in force.
  SetLineStyle(0, 0, 2);
  EXPECT_EQ(GraphResult(), grError);
  Line(50, 50, 60, 50);
  // 11 pixels long, 3 rows: 33.
  EXPECT_EQ(Lit().size(), 33u);  // still three pixels thick
}

}  // namespace
}  // namespace graph_test
