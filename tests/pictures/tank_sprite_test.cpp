// The scale and the tank sprite: the two captured images, pixel by pixel where the
// look depends on it, and how they are put.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "game/state.h"
#include "pictures/tank.h"
#include "platform/graph/bgi_blocks.h"
#include "platform/graph/graph.h"
#include "tests/support/test_host.h"

namespace {

TEST(Scale, TruncatesTowardZeroAtBothSizes) {
  struct Case {
    int16_t v, large, small;
  };
  const Case cases[] = {{96, 19, 9},   {75, 15, 7},   {175, 35, 17},  {5, 1, 0},     {-5, -1, 0},
                        {-10, -2, -1}, {280, 56, 28}, {-90, -18, -9}, {-60, -12, -6}};
  for (const Case& k : cases) {
    SmallCells = 0;
    EXPECT_EQ(Scale(k.v), k.large) << k.v;
    SmallCells = 1;
    EXPECT_EQ(Scale(k.v), k.small) << k.v;
    SmallCells = 7;  // any value but 0 is the small scale
    EXPECT_EQ(Scale(k.v), k.small) << k.v;
  }
  SmallCells = 0;
}

// The captured rectangle of each size and where the picture lies inside it.
struct Sprite {
  const char* name;
  uint8_t small_cells;
  int x1, y1, x2, y2;            // captured rectangle at start-up
  int16_t tank_x, tank_y;        // TankX, TankY while it was drawn
  int left, right, top, bottom;  // light-red margins
};
void PrintTo(const Sprite& c, std::ostream* os) { *os << c.name; }  // names the case in listings

const Sprite LargeSprite{"Large", 0, 542, 336, 598, 392, 550, 350, 8, 8, 2, 2};
const Sprite SmallSprite{"Small", 1, 576, 376, 604, 404, 580, 383, 4, 4, 1, 1};

class TankSprite : public test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_GE(RegisterBGIdriver(EgaVgaDriverBlock.data), 0);
    InitGraph(GraphDriver, GraphMode, "");
    ASSERT_EQ(GraphResult(), grOk);
    BuildTankSprites();
  }
  int At(int x, int y) { return M().screen.At(x, y); }
  // Puts the image of the sprite's size back where it was captured, on a cleared
  // screen, so that screen coordinates are those it was drawn at.
  void ShowAsCaptured(const Sprite& s) {
    ClearViewPort();
    SmallCells = s.small_cells;
    TankX = static_cast<int16_t>(s.x1);
    TankY = static_cast<int16_t>(s.y1);
    PutTank(CopyPut);
  }
  // The pixel of design point (a, b) as the sprite was drawn.
  int Design(const Sprite& s, int a, int b) {
    int k = s.small_cells == 0 ? 5 : 10;
    return At(s.tank_x + a / k, s.tank_y + b / k);
  }
};

TEST_F(TankSprite, LeavesTheLargePictureOnItsSquareAndTheStateAsFound) {
  EXPECT_EQ(SmallCells, 0);
  EXPECT_EQ(TankX, 550);
  EXPECT_EQ(TankY, 350);
  EXPECT_EQ(M().screen.background, Red);
  ASSERT_NE(LargeTankImage, nullptr);
  ASSERT_NE(SmallTankImage, nullptr);
  EXPECT_NE(LargeTankImage, SmallTankImage);
  int outside = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      bool inside = x >= LargeSprite.x1 && x <= LargeSprite.x2 && y >= LargeSprite.y1 && y <= LargeSprite.y2;
      if (inside) {
        ASSERT_NE(At(x, y), Black) << x << "," << y;
      } else {
        outside += At(x, y) != Black;
      }
    }
  EXPECT_EQ(outside, 0);
  // What is on the screen is what was captured.
  machine::FrameBuffer drawn = M().screen;
  ShowAsCaptured(LargeSprite);
  for (int y = LargeSprite.y1; y <= LargeSprite.y2; ++y)
    for (int x = LargeSprite.x1; x <= LargeSprite.x2; ++x) ASSERT_EQ(At(x, y), drawn.At(x, y)) << x << "," << y;
}

class EachSprite : public TankSprite, public ::testing::WithParamInterface<Sprite> {};

// Every margin pixel is light red, and the picture reaches the margin's inner edge
// on all four sides, so the margins are exactly as deep as given.
TEST_P(EachSprite, MarginsAreLightRedAndExactlyAsDeepAsGiven) {
  const Sprite& s = GetParam();
  ShowAsCaptured(s);
  const int px1 = s.x1 + s.left, px2 = s.x2 - s.right, py1 = s.y1 + s.top, py2 = s.y2 - s.bottom;
  for (int y = s.y1; y <= s.y2; ++y)
    for (int x = s.x1; x <= s.x2; ++x) {
      if (x >= px1 && x <= px2 && y >= py1 && y <= py2) continue;
      ASSERT_EQ(At(x, y), LightRed) << x << "," << y;
    }
  auto column_drawn = [&](int x) {
    for (int y = s.y1; y <= s.y2; ++y)
      if (At(x, y) != LightRed) return true;
    return false;
  };
  auto row_drawn = [&](int y) {
    for (int x = s.x1; x <= s.x2; ++x)
      if (At(x, y) != LightRed) return true;
    return false;
  };
  EXPECT_TRUE(column_drawn(px1));
  EXPECT_TRUE(column_drawn(px2));
  EXPECT_TRUE(row_drawn(py1));
  EXPECT_TRUE(row_drawn(py2));
}

// Colors at design points that tell the parts of the picture apart.
TEST_P(EachSprite, PartsHaveTheirColors) {
  const Sprite& s = GetParam();
  ShowAsCaptured(s);
  struct Point {
    const char* part;
    int a, b, color;
  };
  const Point points[] = {
      {"front left track end", 20, 20, Green},
      {"rear right track end", 180, 180, Green},
      {"left track side", 20, 100, LightGreen},
      {"right track side", 180, 100, LightGreen},
      {"left track outer edge", 0, 100, Green},
      {"left track inner edge", 40, 100, Green},
      {"right track inner edge", 160, 100, Green},
      {"hull front edge", 50, 20, Green},
      {"hull", 50, 60, LightGreen},
      {"hull beside the turret", 150, 100, LightGreen},
      {"turret", 70, 100, LightGray},
      {"turret's white left edge", 60, 90, White},
      {"hatch", 100, 100, Green},
      {"grille frame corner", 50, 150, DarkGray},
      {"grille frame far corner", 150, 175, DarkGray},
      {"barrel core", 100, 25, Cyan},
      {"beside the barrel", 80, 10, LightRed},
  };
  for (const Point& p : points) EXPECT_EQ(Design(s, p.a, p.b), p.color) << p.part;
}

TEST_P(EachSprite, BarrelIsThreePixelsLitLeftShadedRight) {
  const Sprite& s = GetParam();
  ShowAsCaptured(s);
  const int left = s.tank_x + (s.small_cells == 0 ? 19 : 9);
  // The straight part above the hull's front edge, over the light-red square.
  const int top = s.tank_y + (s.small_cells == 0 ? -9 : -4);
  const int bottom = s.tank_y + (s.small_cells == 0 ? 3 : 1);
  for (int y = top; y <= bottom; ++y) {
    SCOPED_TRACE("row " + std::to_string(y));
    EXPECT_EQ(At(left - 1, y), LightRed);
    EXPECT_EQ(At(left, y), LightCyan);
    EXPECT_EQ(At(left + 1, y), Cyan);
    EXPECT_EQ(At(left + 2, y), LightBlue);
    EXPECT_EQ(At(left + 3, y), LightRed);
  }
}

TEST_F(TankSprite, LargeBarrelTipWidensToFivePixels) {
  ShowAsCaptured(LargeSprite);
  const int y = 350 - 12;  // the tip's top edge
  const int expected[] = {LightRed, LightCyan, LightCyan, LightBlue, LightBlue, LightBlue, LightRed};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(At(567 + i, y), expected[i]) << "x " << 567 + i;
  for (int x = 560; x <= 580; ++x) EXPECT_EQ(At(x, y - 1), LightRed) << "x " << x;
}

TEST_F(TankSprite, SmallBarrelEndsInAFlatThreePixelCap) {
  ShowAsCaptured(SmallSprite);
  const int y = 383 - 6;  // the cap, right under the one-pixel top margin
  const int expected[] = {LightRed, LightCyan, LightBlue, LightBlue, LightRed};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(At(588 + i, y), expected[i]) << "x " << 588 + i;
  // No slanted edges: the row below has the same three columns as the shaft.
  EXPECT_EQ(At(588, y + 1), LightRed);
  EXPECT_EQ(At(592, y + 1), LightRed);
}

// The grille follows the evenness of screen coordinates: dark-grey lines on even rows
// and even columns, light green left only where both are odd, inside its frame.
TEST_F(TankSprite, GrilleLinesLieOnEvenScreenRowsAndColumns) {
  struct Grille {
    const Sprite* sprite;
    int x1, x2, y1, y2;  // frame
    std::vector<int> rows;
    int beside;  // color just left and right of the frame: hull, or the tracks' inner edges
  };
  const Grille grilles[] = {{&LargeSprite, 560, 580, 380, 385, {380, 382, 384}, LightGreen},
                            {&SmallSprite, 585, 595, 398, 400, {398, 400}, Green}};
  for (const Grille& g : grilles) {
    SCOPED_TRACE(g.sprite->name);
    ShowAsCaptured(*g.sprite);
    for (int y = g.y1; y <= g.y2; ++y)
      for (int x = g.x1; x <= g.x2; ++x) {
        bool frame = x == g.x1 || x == g.x2 || y == g.y1 || y == g.y2;
        int expected = frame || x % 2 == 0 || y % 2 == 0 ? DarkGray : LightGreen;
        EXPECT_EQ(At(x, y), expected) << x << "," << y;
      }
    for (int y : g.rows)
      for (int x = g.x1; x <= g.x2; ++x) EXPECT_EQ(At(x, y), DarkGray) << x << "," << y;
    // Nothing of the grille lies outside its frame.
    EXPECT_EQ(At(g.x1 - 1, g.y1 + 1), g.beside);
    EXPECT_EQ(At(g.x2 + 1, g.y1 + 1), g.beside);
  }
}

// XOR over an identical copy clears the rectangle to index 0, whatever color
// index 0 shows; nothing beyond the rectangle changes.
TEST_P(EachSprite, XorPutOverACopyLeavesIndexZero) {
  const Sprite& s = GetParam();
  SetBkColor(Yellow);
  SetFillStyle(SolidFill, Brown);
  Bar(0, 0, 639, 479);
  SmallCells = s.small_cells;
  TankX = 200;
  TankY = 100;
  PutTank(CopyPut);
  PutTank(XorPut);
  const int w = s.x2 - s.x1, h = s.y2 - s.y1;
  for (int y = 95; y <= 100 + h + 5; ++y)
    for (int x = 195; x <= 200 + w + 5; ++x) {
      bool inside = x >= 200 && x <= 200 + w && y >= 100 && y <= 100 + h;
      ASSERT_EQ(At(x, y), inside ? Black : Brown) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, EachSprite, ::testing::Values(LargeSprite, SmallSprite),
                         [](const ::testing::TestParamInfo<Sprite>& i) { return std::string(i.param.name); });

// Each size puts its own image at TankX, TankY; a size that is neither puts nothing.
TEST_F(TankSprite, PutTankChoosesTheImageBySize) {
  struct Case {
    uint8_t small_cells;
    int side;  // 0: nothing put
  };
  for (const Case k : {Case{0, 57}, Case{1, 29}, Case{2, 0}}) {
    SCOPED_TRACE(int{k.small_cells});
    ClearViewPort();
    SmallCells = k.small_cells;
    TankX = 300;
    TankY = 200;
    PutTank(CopyPut);
    int drawn = 0, x_max = -1, y_max = -1;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (At(x, y) != Black) {
          ++drawn;
          x_max = std::max(x_max, x);
          y_max = std::max(y_max, y);
        }
    if (k.side == 0) {
      EXPECT_EQ(drawn, 0);
      continue;
    }
    EXPECT_EQ(drawn, k.side * k.side);
    EXPECT_EQ(x_max, 300 + k.side - 1);
    EXPECT_EQ(y_max, 200 + k.side - 1);
    EXPECT_EQ(At(300, 200), LightRed);
  }
}

}  // namespace
