// The face of the skill selection and its four expressions, drawn on the in-process machine.
#include <gtest/gtest.h>

#include <string>

#include "game/state.h"
#include "pictures/faces.h"
#include "platform/graph/bgi_blocks.h"
#include "platform/graph/graph.h"
#include "platform/graph/graph_internal.h"
#include "tests/support/test_host.h"

namespace {

using Draw = void (*)();

struct Expression {
  int level;
  Draw draw;
};

const Expression Expressions[] = {{1, DrawFaceLevel1}, {2, DrawFaceLevel2}, {3, DrawFaceLevel3}, {4, DrawFaceLevel4}};

class FaceTest : public test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    RegisterBGIdriver(EgaVgaDriverBlock.data);
    InitGraph(GraphDriver, GraphMode, "");
    ASSERT_EQ(GraphResult(), grOk);
    ClearViewPort();
  }
  int At(int x, int y) { return M().screen.At(x, y); }
  // The face square cleared the way the skill selection does before a redraw.
  void ClearFaceSquare() {
    SetFillStyle(EmptyFill, Black);
    Bar(270, 190, 370, 290);
  }
  // Every pixel within radius r of (cx, cy) has color c.
  void ExpectDisc(int cx, int cy, int r, int c, const std::string& what) {
    for (int y = cy - r; y <= cy + r; ++y)
      for (int x = cx - r; x <= cx + r; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) {
          ASSERT_EQ(At(x, y), c) << what << " at (" << x << ", " << y << ")";
        }
  }
  // The rows of column x between y1 and y2 that hold color c, as "y,y,...".
  std::string RowsWith(int x, int y1, int y2, int c) {
    std::string rows;
    for (int y = y1; y <= y2; ++y)
      if (At(x, y) == c) rows += std::to_string(y) + ",";
    return rows;
  }
};

TEST_F(FaceTest, EveryExpressionStaysInsideTheFaceSquare) {
  for (const Expression& e : Expressions) {
    SCOPED_TRACE("level " + std::to_string(e.level));
    ClearViewPort();
    DrawFace();
    e.draw();
    ASSERT_EQ(At(320, 200), Yellow) << "the head was not drawn";
    int outside = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if ((x < 270 || x > 370 || y < 190 || y > 290) && At(x, y) != Black) ++outside;
    EXPECT_EQ(outside, 0);
  }
}

TEST_F(FaceTest, EachRoutineLeavesItsDrawingState) {
  struct Case {
    const char* name;
    Draw expression;  // nullptr: the bare face
    int color, thickness, fill_color;
  };
  const Case cases[] = {
      {"bare face", nullptr, Blue, 3, LightBlue},          {"level 1", DrawFaceLevel1, Blue, 1, LightRed},
      {"level 2", DrawFaceLevel2, LightRed, 1, LightBlue}, {"level 3", DrawFaceLevel3, LightRed, 1, LightBlue},
      {"level 4", DrawFaceLevel4, Blue, 1, White},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearFaceSquare();
    SetLineStyle(0, 0, 1);
    DrawFace();
    if (c.expression != nullptr) c.expression();
    const gfx::State& s = gfx::Graph();
    EXPECT_EQ(s.color, c.color);
    EXPECT_EQ(s.thickness, c.thickness);
    EXPECT_EQ(s.fill_pattern, SolidFill);
    EXPECT_EQ(s.fill_color, c.fill_color);
  }
}

TEST_F(FaceTest, EyesAreLightBlueExceptAtLevelFour) {
  DrawFace();
  DrawFaceLevel4();
  ExpectDisc(295, 220, 3, LightRed, "level-4 left eye");
  ExpectDisc(345, 220, 3, LightRed, "level-4 right eye");

  ClearFaceSquare();
  DrawFace();
  DrawFaceLevel1();
  ExpectDisc(295, 220, 3, LightBlue, "left eye after level 4");
  ExpectDisc(345, 220, 3, LightBlue, "right eye after level 4");
  EXPECT_EQ(At(290, 220), Blue);
  EXPECT_EQ(At(350, 220), Blue);
}

TEST_F(FaceTest, LevelOneMouthIsALightRedDiscWithABlueRim) {
  DrawFace();
  DrawFaceLevel1();
  ExpectDisc(320, 265, 8, LightRed, "mouth interior");
  // A thin rim: where it crosses the axes, the pixels just inside are already red.
  for (int d : {-1, 1}) {
    EXPECT_EQ(At(320 + 10 * d, 265), Blue) << "rim " << d;
    EXPECT_EQ(At(320, 265 + 10 * d), Blue) << "rim " << d;
    EXPECT_EQ(At(320 + 9 * d, 265), LightRed) << "inside the rim " << d;
    EXPECT_EQ(At(320, 265 + 9 * d), LightRed) << "inside the rim " << d;
  }
}

// Brows and mouths are thick lines; a column through a line that is flatter than
// steep crosses exactly three pixels of it.
TEST_F(FaceTest, BrowsAndMouthsAreThreePixelsThickInTheirColors) {
  struct Case {
    int level;
    Draw draw;
    int x, y1, y2;  // a column through the feature, and the rows to look at
    int color;
    const char* rows;
  };
  const Case cases[] = {
      {1, DrawFaceLevel1, 288, 192, 240, Blue, "216,217,218,"},  // left brow
      {1, DrawFaceLevel1, 352, 192, 240, Blue, "216,217,218,"},  // right brow
      {4, DrawFaceLevel4, 303, 192, 240, Blue, "217,218,219,"},
      {4, DrawFaceLevel4, 337, 192, 240, Blue, "217,218,219,"},
      {2, DrawFaceLevel2, 320, 245, 285, LightRed, "264,265,266,"},  // mouths
      {3, DrawFaceLevel3, 320, 245, 285, LightRed, "259,260,261,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + ", column " + std::to_string(c.x));
    ClearFaceSquare();
    DrawFace();
    c.draw();
    EXPECT_EQ(RowsWith(c.x, c.y1, c.y2, c.color), c.rows);
  }
}

TEST_F(FaceTest, StraightAndSlantedMouthsHaveNoBlue) {
  for (const Expression& e : {Expressions[1], Expressions[2]}) {
    SCOPED_TRACE("level " + std::to_string(e.level));
    ClearFaceSquare();
    DrawFace();
    e.draw();
    for (int y = 245; y <= 285; ++y)
      for (int x = 285; x <= 355; ++x) ASSERT_NE(At(x, y), Blue) << "(" << x << ", " << y << ")";
  }
}

}  // namespace
