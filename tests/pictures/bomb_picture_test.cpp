// The spark and bomb pictures drawn on the in-process machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

#include "game/state.h"
#include "pictures/bomb.h"
#include "platform/graph/bgi_blocks.h"
#include "platform/graph/graph.h"
#include "platform/graph/graph_internal.h"
#include "tests/support/test_host.h"

namespace {

struct Box {
  int x1 = 1 << 20, y1 = 1 << 20, x2 = -(1 << 20), y2 = -(1 << 20);
  bool operator==(const Box&) const = default;
};

class PictureTest : public test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    RegisterBGIdriver(EgaVgaDriverBlock.data);
    InitGraph(GraphDriver, GraphMode, "");
    ASSERT_EQ(GraphResult(), grOk);
  }
  int At(int x, int y) { return M().screen.At(x, y); }
  // The smallest box around every pixel that is not index 0.
  Box Drawn() {
    Box b;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (At(x, y) != Black) b = {std::min(b.x1, x), std::min(b.y1, y), std::max(b.x2, x), std::max(b.y2, y)};
    return b;
  }
  int CountNonZero() {
    int n = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) n += At(x, y) != Black;
    return n;
  }
};

// The points the outline of a spark of size s passes through, from (x - s, y) on.
std::vector<std::pair<int, int>> OutlinePoints(int x, int y, int s) {
  return {{x - s, y},     {x - 2 * s, y - s}, {x - s, y - s}, {x - s, y - 2 * s}, {x, y - s},     {x + s, y - 2 * s},
          {x + s, y - s}, {x + 2 * s, y - s}, {x + s, y},     {x + 2 * s, y + s}, {x + s, y + s}, {x + s, y + 2 * s},
          {x, y + s},     {x - s, y + 2 * s}, {x - s, y + s}, {x - 2 * s, y + s}};
}

TEST_F(PictureTest, SparkOfSizeZeroIsOnePixel) {
  DrawSpark(100, 50, 0, LightMagenta);
  EXPECT_EQ(At(100, 50), LightMagenta);
  EXPECT_EQ(CountNonZero(), 1);
}

struct SparkCase {
  int16_t x, y, s, c;
  friend void PrintTo(const SparkCase& k, std::ostream* os) {
    *os << "size " << k.s << " color " << k.c << " at " << k.x << "," << k.y;
  }
};

class SparkShape : public PictureTest, public ::testing::WithParamInterface<SparkCase> {};

// The outline reaches its sixteen points, the core square and the space between the
// points are filled, and nothing lies beyond 2s of the centre or in the notches
// between two points of one side.
TEST_P(SparkShape, FillsTheStarAndNothingElse) {
  const SparkCase k = GetParam();
  DrawSpark(k.x, k.y, k.s, k.c);
  for (auto [px, py] : OutlinePoints(k.x, k.y, k.s)) EXPECT_EQ(At(px, py), k.c) << px << "," << py;
  for (int dy = -k.s; dy <= k.s; ++dy)
    for (int dx = -k.s; dx <= k.s; ++dx) ASSERT_EQ(At(k.x + dx, k.y + dy), k.c) << dx << "," << dy;
  EXPECT_EQ(Drawn(), (Box{k.x - 2 * k.s, k.y - 2 * k.s, k.x + 2 * k.s, k.y + 2 * k.s}));
  // The notch in the middle of each side, between its two points, stays open.
  if (k.s >= 2) {
    const int d = 2 * k.s;
    EXPECT_EQ(At(k.x, k.y - d), Black);
    EXPECT_EQ(At(k.x, k.y + d), Black);
    EXPECT_EQ(At(k.x - d, k.y), Black);
    EXPECT_EQ(At(k.x + d, k.y), Black);
    // and the corners of the bounding box are outside the star.
    EXPECT_EQ(At(k.x - d, k.y - d), Black);
    EXPECT_EQ(At(k.x + d, k.y + d), Black);
  }
  // The state left behind: color and solid fill in c, the position back at (x - s, y).
  EXPECT_EQ(gfx::Graph().color, k.c);
  EXPECT_EQ(gfx::Graph().fill_pattern, SolidFill);
  EXPECT_EQ(gfx::Graph().fill_color, k.c);
  EXPECT_EQ(GetX(), k.x - k.s);
  EXPECT_EQ(GetY(), k.y);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SparkShape,
                         ::testing::Values(SparkCase{320, 240, 1, LightRed}, SparkCase{100, 100, 3, Yellow},
                                           SparkCase{300, 200, 13, LightBlue}, SparkCase{50, 400, 6, White}));

TEST_F(PictureTest, SparkFillStopsAtItsOwnColor) {
  // A closed light-green ring inside the core: the fill goes round it, not into it.
  SetColor(LightGreen);
  Rectangle(305, 195, 309, 199);
  DrawSpark(300, 200, 13, LightGreen);
  EXPECT_EQ(At(307, 197), Black);
  EXPECT_EQ(At(310, 200), LightGreen);

  // With the centre already in the spark's color only the outline is drawn.
  PutPixel(500, 100, LightCyan);
  DrawSpark(500, 100, 7, LightCyan);
  EXPECT_EQ(At(500 - 7, 100), LightCyan);
  EXPECT_EQ(At(500 + 2 * 7, 100 - 7), LightCyan);
  EXPECT_EQ(At(500 + 3, 100 + 3), Black);
  EXPECT_EQ(At(500 - 5, 100 - 2), Black);
}

TEST_F(PictureTest, SparkOfColorZeroPaintsTheBackgroundIndex) {
  SetFillStyle(SolidFill, LightGray);
  Bar(200, 100, 260, 160);
  DrawSpark(230, 130, 6, Black);
  EXPECT_EQ(At(230, 130), Black);
  EXPECT_EQ(At(230 + 12, 130 - 6), Black);
  EXPECT_EQ(At(230, 130 + 12), LightGray);  // the notch keeps the bar's color
  EXPECT_EQ(At(201, 101), LightGray);
}

struct BombCase {
  uint8_t small_cells;
  Box extent;               // relative to the ball's centre
  std::pair<int, int> lit;  // the fuse spark's centre, relative to the ball's centre
  int spark_reach;          // outer spark's 2s
  std::pair<int, int> cp;   // where the current position ends, relative to the centre
  friend void PrintTo(const BombCase& k, std::ostream* os) { *os << (k.small_cells ? "small" : "large") << " cells"; }
};

class BombShape : public PictureTest, public ::testing::WithParamInterface<BombCase> {};

TEST_P(BombShape, LiesInItsCellWithBallHighlightAndLitFuse) {
  const BombCase k = GetParam();
  SmallCells = k.small_cells;
  const int16_t x = 300, y = 200;
  DrawBomb(x, y);
  const Box d = Drawn();
  EXPECT_EQ((Box{d.x1 - x, d.y1 - y, d.x2 - x, d.y2 - y}), k.extent);

  EXPECT_EQ(At(x, y), DarkGray) << "dark-grey ball";
  EXPECT_EQ(At(x + 3, y + 3), DarkGray);
  const int h = k.small_cells ? 3 : 6;
  EXPECT_EQ(At(x - h, y - h), White) << "white highlight";
  const int lx = x + k.lit.first, ly = y + k.lit.second;
  EXPECT_EQ(At(lx, ly), Yellow) << "yellow core of the fuse spark";
  EXPECT_EQ(At(lx + k.spark_reach, ly - k.spark_reach / 2), LightRed) << "light-red outer spark";
  EXPECT_EQ(At(lx - k.spark_reach, ly + k.spark_reach / 2), LightRed);

  EXPECT_EQ(gfx::Graph().color, Yellow);
  EXPECT_EQ(gfx::Graph().fill_pattern, SolidFill);
  EXPECT_EQ(gfx::Graph().fill_color, Yellow);
  EXPECT_EQ(GetX() - x, k.cp.first);
  EXPECT_EQ(GetY() - y, k.cp.second);
}

INSTANTIATE_TEST_SUITE_P(BoardSizes, BombShape,
                         ::testing::Values(BombCase{0, {-15, -31, 21, 15}, {15, -25}, 6, {14, -25}},
                                           BombCase{1, {-7, -14, 9, 7}, {7, -12}, 2, {7, -12}}));

// The colors of the first drawn pixels on a row, from the left.
std::vector<int> FirstColors(machine::FrameBuffer& screen, int y, int x1, int x2, size_t n) {
  std::vector<int> found;
  for (int x = x1; x <= x2 && found.size() < n; ++x)
    if (screen.At(x, y) != Black) found.push_back(screen.At(x, y));
  return found;
}

TEST_F(PictureTest, FuseIsWhiteOnTheLeftAndDarkGreyOnTheRight) {
  // Large cells: three arcs side by side, white, light grey, dark grey. Row y - 20 lies
  // above the ball and left of the spark, where the arcs are steep.
  DrawBomb(200, 200);
  EXPECT_EQ(FirstColors(M().screen, 200 - 20, 200 - 15, 200 + 21, 3), (std::vector<int>{White, LightGray, DarkGray}));
  // Small cells: the second and third arcs share a centre, so no light grey is left.
  SmallCells = 1;
  DrawBomb(400, 200);
  EXPECT_EQ(FirstColors(M().screen, 200 - 10, 400 - 7, 400 + 9, 2), (std::vector<int>{White, DarkGray}));
  int grey = 0;
  for (int yy = 200 - 14; yy <= 200 + 7; ++yy)
    for (int xx = 400 - 7; xx <= 400 + 9; ++xx) grey += At(xx, yy) == LightGray;
  EXPECT_EQ(grey, 0);
}

}  // namespace
