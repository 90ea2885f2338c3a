// Filled ellipses: the outline is the midpoint ellipse, the inside the fill.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/platform/graph/raster_fixture.h"

namespace graph_test {
namespace {

PixelSet Relative(const PixelSet& s, int cx, int cy) { return Shifted(s, -cx, -cy); }

// The first quadrant of the midpoint ellipse, walked step by step as the algorithm
// is usually written, with its decision values scaled by 4 so they stay whole.
PixelSet MidpointQuadrant(int64_t rx, int64_t ry) {
  const int64_t rx2 = rx * rx, ry2 = ry * ry;
  int64_t x = 0, y = ry;
  PixelSet quadrant{{0, static_cast<int>(ry)}};
  // Flat part: the midpoint (x + 1, y - 1/2) decides between y and y - 1.
  int64_t p = 4 * ry2 - 4 * rx2 * ry + rx2;
  int64_t px = 0, py = 2 * rx2 * y;
  while (px < py) {
    ++x;
    px += 2 * ry2;
    if (p < 0) {
      p += 4 * (ry2 + px);
    } else {
      --y;
      py -= 2 * rx2;
      p += 4 * (ry2 + px - py);
    }
    quadrant.insert({static_cast<int>(x), static_cast<int>(y)});
  }
  // Steep part: the midpoint (x + 1/2, y - 1) decides between x and x + 1.
  p = ry2 * (2 * x + 1) * (2 * x + 1) + 4 * rx2 * (y - 1) * (y - 1) - 4 * rx2 * ry2;
  while (y > 0) {
    --y;
    py -= 2 * rx2;
    if (p > 0) {
      p += 4 * (rx2 - py);
    } else {
      ++x;
      px += 2 * ry2;
      p += 4 * (rx2 - py + px);
    }
    quadrant.insert({static_cast<int>(x), static_cast<int>(y)});
  }
  return quadrant;
}

struct Expected {
  PixelSet outline, inside;  // on the screen
};

// The midpoint ellipse mirrored into all four quadrants around (cx, cy), and in each
// row the pixels between its innermost outline pixels.
Expected MidpointEllipse(int cx, int cy, int rx, int ry) {
  const auto on_screen = [](int x, int y) { return x >= 0 && y >= 0 && x < 640 && y < 480; };
  Expected e;
  std::map<int, int> inner;  // row offset -> smallest outline offset
  for (auto [x, y] : MidpointQuadrant(rx, ry)) {
    auto [it, fresh] = inner.emplace(y, x);
    if (!fresh) it->second = std::min(it->second, x);
    for (int sx : {-1, 1})
      for (int sy : {-1, 1})
        if (on_screen(cx + sx * x, cy + sy * y)) e.outline.insert({cx + sx * x, cy + sy * y});
  }
  for (auto [k, first] : inner)
    for (int sy : {-1, 1})
      for (int x = std::max(cx - first + 1, 0); x <= std::min(cx + first - 1, 639); ++x)
        if (on_screen(x, cy + sy * k)) e.inside.insert({x, cy + sy * k});
  return e;
}

struct Radii {
  int cx, cy, rx, ry;
};

class EllipseTest : public RasterTest {
 protected:
  // The pixels of a color in the ellipse's bounding box and one pixel around it.
  PixelSet PixelsAround(const Radii& k, int color) {
    PixelSet out;
    const int64_t x1 = std::max<int64_t>(int64_t{k.cx} - k.rx - 1, 0),
                  x2 = std::min<int64_t>(int64_t{k.cx} + k.rx + 1, 639);
    const int64_t y1 = std::max<int64_t>(int64_t{k.cy} - k.ry - 1, 0),
                  y2 = std::min<int64_t>(int64_t{k.cy} + k.ry + 1, 479);
    for (int64_t y = y1; y <= y2; ++y)
      for (int64_t x = x1; x <= x2; ++x)
        if (Screen().At(static_cast<int>(x), static_cast<int>(y)) == color)
          out.insert({static_cast<int>(x), static_cast<int>(y)});
    return out;
  }
};

// Every ellipse of this table, and every one with radii up to 30, against the walk.
TEST_F(EllipseTest, FillEllipseOutlinesTheMidpointEllipseAndFillsWithin) {
  std::vector<Radii> table = {
      {320, 265, 25, 10},                                                     // the grin of the hardest level's face
      {320, 240, 200, 150},        {320, 240, 150, 200}, {320, 240, 300, 4},  // thin: the walk falls short of the tips
      {320, 240, 4, 230},          {320, 240, 239, 239}, {5, 5, 40, 20},      // off the top-left corner
      {100300, 240, 100000, 5},                                               // the left tip of a huge thin ellipse
      {320, 100240, 3000, 100000},                                            // the top of a huge tall one
  };
  for (int rx = 1; rx <= 30; ++rx)
    for (int ry = 1; ry <= 30; ++ry) table.push_back({100 + rx % 7, 100 + ry % 5, rx, ry});
  SetColor(Blue);
  SetFillStyle(SolidFill, White);
  for (const Radii& k : table) {
    SCOPED_TRACE("FillEllipse(" + std::to_string(k.cx) + ", " + std::to_string(k.cy) + ", " + std::to_string(k.rx) +
                 ", " + std::to_string(k.ry) + ")");
    ClearViewPort();
    FillEllipse(k.cx, k.cy, k.rx, k.ry);
    const Expected want = MidpointEllipse(k.cx, k.cy, k.rx, k.ry);
    EXPECT_EQ(PixelsAround(k, Blue), want.outline);
    EXPECT_EQ(PixelsAround(k, White), want.inside);
    EXPECT_EQ(CountOf(Black), 640 * 480 - static_cast<int>(want.outline.size() + want.inside.size()));
  }
}

TEST_F(RasterTest, FillEllipseWithEqualRadiiIsOutlinedLikeCircle) {
  for (int r : {1, 2, 3, 5, 8, 10, 17, 37, 100, 239}) {
    SCOPED_TRACE("radius " + std::to_string(r));
    ClearViewPort();
    SetColor(Yellow);
    Circle(320, 240, r);
    const PixelSet circle = Lit();
    ClearViewPort();
    SetColor(Blue);
    SetFillStyle(SolidFill, White);
    FillEllipse(320, 240, r, r);
    EXPECT_EQ(PixelsOf(Blue), circle);
  }
}

TEST_F(RasterTest, FillEllipseIsFilledWithTheFillStyleAndOutlinedInTheColor) {
  SetColor(Blue);
  SetFillStyle(SolidFill, White);
  FillEllipse(320, 265, 25, 10);
  const PixelSet outline = Relative(PixelsOf(Blue), 320, 265);
  const PixelSet inside = Relative(PixelsOf(White), 320, 265);
  EXPECT_EQ(Lit().size(), outline.size() + inside.size());
  EXPECT_TRUE(inside.count({0, 0}));
  EXPECT_TRUE(outline.count({25, 0}) && outline.count({-25, 0}));
  // The top and bottom rows are flat runs of 15 outline pixels.
  for (int y : {-10, 10}) {
    int run = 0;
    for (int x = -25; x <= 25; ++x) run += outline.count({x, y}) ? 1 : 0;
    EXPECT_EQ(run, 15) << "row " << y;
    EXPECT_TRUE(outline.count({-7, y}) && outline.count({7, y})) << "row " << y;
  }
  for (const PixelSet* s : {&outline, &inside}) {
    for (auto [x, y] : *s) {
      EXPECT_LE(std::abs(x), 25);
      EXPECT_LE(std::abs(y), 10);
      EXPECT_TRUE(s->count({-x, y}) && s->count({x, -y}));
    }
  }
  // The outline is closed: a fill of its inside in another color stays inside.
  SetFillStyle(SolidFill, Red);
  FloodFill(320, 265, Blue);
  EXPECT_EQ(CountOf(Red), static_cast<int>(inside.size()));
  EXPECT_EQ(CountOf(Blue), static_cast<int>(outline.size()));
}

TEST_F(RasterTest, DegenerateEllipses) {
  FillEllipse(50, 50, 4, 0);  // a row
  PixelSet row;
  for (int x = 46; x <= 54; ++x) row.insert({x, 50});
  EXPECT_EQ(Lit(), row);
  ClearViewPort();
  FillEllipse(50, 50, 0, 3);  // a column
  PixelSet column;
  for (int y = 47; y <= 53; ++y) column.insert({50, y});
  EXPECT_EQ(Lit(), column);
  ClearViewPort();
  FillEllipse(50, 50, -1, 3);
  FillEllipse(50, 50, 3, -1);
  EXPECT_TRUE(Lit().empty());
}

}  // namespace
}  // namespace graph_test
