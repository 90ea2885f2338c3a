// Bars, pixels, circles and arcs.
#include <algorithm>
#include <cstdlib>

#include "tests/platform/graph/raster_fixture.h"

namespace graph_test {
namespace {

// Draws bars, pixels, circles and arcs and checks them by exact pixel sets, by symmetry or against
// each other. Round shapes are moved to the origin first, so that mirror images and distances can
// be read directly from the coordinates; y grows downward, so negative y lies above the centre.
// Comparisons between two drawings clear the screen in between, except where the sum of both is
// wanted.
PixelSet Relative(const PixelSet& s, int cx, int cy) { return Shifted(s, -cx, -cy); }

TEST_F(RasterTest, BarFillsItsRectangleInclusivelyWithoutOutline) {
  const int corners[][4] = {{2, 3, 5, 6}, {5, 6, 2, 3}, {5, 3, 2, 6}};
  for (const auto& k : corners) {
    ClearViewPort();
    // An outline, if one were drawn, would be red and make Lit() differ from the expected set.
    SetColor(Red);
    SetFillStyle(SolidFill, Green);
    Bar(k[0], k[1], k[2], k[3]);
    PixelSet expected;
    for (int y = 3; y <= 6; ++y)
      for (int x = 2; x <= 5; ++x) expected.insert({x, y});
    EXPECT_EQ(PixelsOf(Green), expected);
    EXPECT_EQ(Lit(), expected);
  }
}

TEST_F(RasterTest, EmptyFillPaintsIndexZero) {
  SetFillStyle(SolidFill, LightGray);
  Bar(0, 0, 20, 20);
  SetFillStyle(EmptyFill, LightGray);
  Bar(5, 5, 9, 9);
  // 441 pixels less the 5 by 5 hole leaves 416; the color given with EmptyFill is not painted.
  EXPECT_EQ(CountOf(LightGray), 21 * 21 - 25);
  EXPECT_EQ(Screen().At(7, 7), Black);
}

TEST_F(RasterTest, UnknownFillPatternIsRefused) {
  SetFillStyle(SolidFill, Cyan);
  SetFillStyle(7, Magenta);
  EXPECT_EQ(GraphResult(), grError);
  Bar(0, 0, 1, 1);
  // Neither the pattern nor the color of the refused call took effect: the 2 by 2 bar is still
  // solid Cyan.
  EXPECT_EQ(CountOf(Cyan), 4);
}

TEST_F(RasterTest, PutPixelAndGetPixel) {
  PutPixel(639, 479, LightMagenta);
  PutPixel(0, 0, Blue);
  PutPixel(640, 0, Magenta);  // off screen: ignored
  EXPECT_EQ(GetPixel(639, 479), LightMagenta);
  EXPECT_EQ(GetPixel(0, 0), Blue);
  EXPECT_EQ(GetPixel(-1, 0), Black);
  EXPECT_EQ(GetPixel(640, 0), Black);
  // A row-wise pixel array would put (640, 0) at (0, 1); the count shows that nothing landed
  // there.
  EXPECT_EQ(Lit().size(), 2u);
}

class CircleRadiusTest : public RasterTest, public ::testing::WithParamInterface<int> {};

TEST_P(CircleRadiusTest, CircleIsSymmetricTouchesItsRadiusAndClosesAFill) {
  const int r = GetParam();
  const int cx = 320, cy = 240;
  SetColor(Yellow);
  Circle(cx, cy, r);
  const PixelSet rel = Relative(Lit(), cx, cy);
  for (auto [x, y] : rel) {
    // Checking these three mirror images for each pixel covers all eight octants, since one
    // reflection leads to the next.
    EXPECT_TRUE(rel.count({-x, y}) && rel.count({x, -y}) && rel.count({y, x})) << r << ": " << x << "," << y;
    EXPECT_LE(std::max(std::abs(x), std::abs(y)), r);
  }
  EXPECT_TRUE(rel.count({r, 0}) && rel.count({-r, 0}) && rel.count({0, r}) && rel.count({0, -r}));
  // A fill from the centre stays inside: the ring has no 4-connected gap.
  if (r >= 2) {
    SetFillStyle(SolidFill, LightBlue);
    FloodFill(cx, cy, Yellow);
    EXPECT_EQ(Screen().At(cx, cy), LightBlue);
    // Strictly inside the radius: for r = 5, a painted pixel at (3, 4) would fail, as 9 + 16 = 25.
    for (auto [x, y] : Relative(PixelsOf(LightBlue), cx, cy)) EXPECT_LT(x * x + y * y, r * r) << r;
    EXPECT_EQ(Screen().At(cx + r + 1, cy), Black);
  }
}

// 239 is the largest radius that fits around row 240: it reaches row 479, the last one. A larger
// circle would be clipped and lose its symmetry.
INSTANTIATE_TEST_SUITE_P(Radii, CircleRadiusTest, ::testing::Values(1, 2, 3, 5, 8, 10, 20, 37, 50, 100, 239));

TEST_F(RasterTest, CircleOfRadiusZeroIsOnePixelAndNegativeDrawsNothing) {
  Circle(10, 10, 0);
  EXPECT_EQ(Lit(), (PixelSet{{10, 10}}));
  ClearViewPort();
  Circle(100, 100, -5);
  EXPECT_TRUE(Lit().empty());
}

TEST_F(RasterTest, CirclesAreThinAtAnyLineThickness) {
  Circle(100, 100, 20);
  const PixelSet thin = Lit();
  ClearViewPort();
  SetLineStyle(0, 0, 3);
  Circle(100, 100, 20);
  EXPECT_EQ(Lit(), thin);
}

TEST_F(RasterTest, ArcFromHalfTurnToZeroIsTheLowerHalf) {
  // Angles run counterclockwise from the right, so 180 to 0 passes through 270, the bottom.
  Arc(100, 100, 180, 0, 20);
  const PixelSet rel = Relative(Lit(), 100, 100);
  for (auto [x, y] : rel) EXPECT_GE(y, 0) << x << "," << y;  // nothing above the centre row
  EXPECT_TRUE(rel.count({-20, 0}));                          // both ends on the centre row
  EXPECT_TRUE(rel.count({20, 0}));
  EXPECT_TRUE(rel.count({0, 20}));
  // With the upper half it makes the whole circle.
  Arc(100, 100, 0, 180, 20);
  // The screen was not cleared between the two arcs, so this is their union.
  const PixelSet both = Lit();
  ClearViewPort();
  Circle(100, 100, 20);
  EXPECT_EQ(both, Lit());
}

TEST_F(RasterTest, ArcFromQuarterToHalfTurnIsTheUpperLeftQuarter) {
  Arc(200, 200, 90, 180, 10);
  const PixelSet rel = Relative(Lit(), 200, 200);
  for (auto [x, y] : rel) {
    EXPECT_LE(x, 0);
    EXPECT_LE(y, 0);
  }
  EXPECT_TRUE(rel.count({0, -10}));  // top point
  EXPECT_TRUE(rel.count({-10, 0}));  // left point
  // 49 + 49 = 98, close to the squared radius of 100.
  EXPECT_TRUE(rel.count({-7, -7}));  // on the way round
}

TEST_F(RasterTest, ArcAnglesWrapByWholeTurns) {
  struct Sweep {
    int start, end;
  };
  // Each pair is 90 to 180 moved by whole turns: 450 - 360 = 90, -270 + 360 = 90.
  const Sweep same_as_quarter[] = {{450, 540}, {-270, -180}, {90 + 720, 180 + 720}};
  Arc(200, 200, 90, 180, 15);
  const PixelSet quarter = Lit();
  for (const Sweep& s : same_as_quarter) {
    ClearViewPort();
    Arc(200, 200, s.start, s.end, 15);
    EXPECT_EQ(Lit(), quarter) << s.start << ".." << s.end;
  }
  ClearViewPort();
  Circle(200, 200, 15);
  const PixelSet circle = Lit();
  // A sweep of a full turn or more gives the whole circle; 0 to 1000 must not shrink to 1000 - 720
  // = 280 degrees.
  const Sweep full[] = {{0, 360}, {-90, 270}, {0, 1000}};
  for (const Sweep& s : full) {
    ClearViewPort();
    Arc(200, 200, s.start, s.end, 15);
    EXPECT_EQ(Lit(), circle) << s.start << ".." << s.end;
  }
}

}  // namespace
}  // namespace graph_test
