// ImageSize, GetImage and PutImage.
#include <climits>
#include <vector>

#include "tests/platform/graph/raster_fixture.h"

namespace graph_test {
namespace {

// Checks the image buffer from its size through capture to drawing. ImageSize gives the byte count
// for a buffer, GetImage fills it with a four-byte header and one index per pixel, and PutImage
// draws it by copying or by XOR. The tests follow that order, since the buffer must be allocated
// at the computed size before GetImage writes to it.
struct SizeCase {
  int x1, y1, x2, y2;
  unsigned expected;
};

TEST_F(RasterTest, ImageSizeIsHeaderPlusOneBytePerPixel) {
  // Corners count inclusively, so 542 to 598 is 57 pixels, in either order. The limit is 65535
  // bytes: 65531 pixels plus 4 just fit, one more gives 0 and grError. The INT_MIN to INT_MAX
  // spans are wider than an int can hold.
  const SizeCase cases[] = {
      {542, 336, 598, 392, 4 + 57 * 57},
      {576, 376, 604, 404, 4 + 29 * 29},
      {598, 392, 542, 336, 4 + 57 * 57},
      {5, 5, 5, 5, 5},
      {0, 0, 255, 254, 4 + 256 * 255},
      {0, 0, 65530, 0, 65535},
      {0, 0, 65531, 0, 0},
      {0, 0, 639, 479, 0},
      {INT_MIN, 0, INT_MAX, 0, 0},
      {0, INT_MIN, 0, INT_MAX, 0},
  };
  for (const SizeCase& c : cases) {
    EXPECT_EQ(ImageSize(c.x1, c.y1, c.x2, c.y2), c.expected) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    EXPECT_EQ(GraphResult(), c.expected == 0 ? grError : grOk);
  }
}

// A small picture with every color in it.
void DrawPattern(int x, int y) {
  // Counts 0 to 15 and then 0 to 3 in row order, so the last pixel, (4, 3), has index 19 % 16 = 3.
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 5; ++i) PutPixel(x + i, y + j, (i + 5 * j) % 16);
}

TEST_F(RasterTest, GetImageWritesTheHeaderAndTheIndices) {
  DrawPattern(100, 50);
  std::vector<uint8_t> img(ImageSize(100, 50, 104, 53));
  ASSERT_EQ(img.size(), 24u);
  GetImage(104, 53, 100, 50, img.data());  // corners in either order
  // Width 5, then height 4, as 16-bit values with the low byte first.
  EXPECT_EQ(img[0], 5);
  EXPECT_EQ(img[1], 0);
  EXPECT_EQ(img[2], 4);
  EXPECT_EQ(img[3], 0);
  // Rows run from the top left although the corners were passed in reverse.
  for (int k = 0; k < 20; ++k) EXPECT_EQ(img[4 + k], k % 16) << k;
}

TEST_F(RasterTest, GetImageReadsIndexZeroOffScreen) {
  SetFillStyle(SolidFill, LightGray);
  Bar(0, 0, 639, 479);
  std::vector<uint8_t> img(ImageSize(-2, -1, 1, 0));
  GetImage(-2, -1, 1, 0, img.data());
  // Row -1 is wholly off screen; in row 0 only x = 0 and 1 are on it, with LightGray, index 7.
  const uint8_t want[] = {0, 0, 0, 0, 0, 0, 7, 7};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(img[4 + k], want[k]) << k;
}

TEST_F(RasterTest, PutImageCopiesAndXorOverAnIdenticalCopyLeavesIndexZero) {
  DrawPattern(10, 10);
  std::vector<uint8_t> img(ImageSize(10, 10, 14, 13));
  GetImage(10, 10, 14, 13, img.data());
  SetBkColor(Red);
  PutImage(300, 200, img.data(), CopyPut);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 5; ++i) EXPECT_EQ(GetPixel(300 + i, 200 + j), GetPixel(10 + i, 10 + j));
  // A value XORed with itself is 0, so the second put wipes out the first; index 0 then shows the
  // red background.
  PutImage(300, 200, img.data(), XorPut);
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(GetPixel(300 + i, 200 + j), Black);
      EXPECT_EQ(Screen().Rgb(300 + i, 200 + j), machine::StandardColors[Red]);
    }
  }
  // XOR onto other pixels combines the indices.
  SetFillStyle(SolidFill, Cyan);
  Bar(400, 400, 404, 403);
  PutImage(400, 400, img.data(), XorPut);
  // The image has index 1 here: 1 ^ 3 = 2.
  EXPECT_EQ(GetPixel(401, 400), Blue ^ Cyan);
  EXPECT_EQ(GetPixel(404, 403), Black);  // index 3 in the image over 3
  // Any other operation puts nothing.
  const uint64_t changes = Screen().changes;
  for (int op : {-1, 2, 3, 4}) PutImage(400, 400, img.data(), op);
  EXPECT_EQ(Screen().changes, changes);
}

TEST_F(RasterTest, PutImageClipsAtEveryEdge) {
  SetFillStyle(SolidFill, Brown);
  Bar(10, 10, 14, 13);
  std::vector<uint8_t> img(ImageSize(10, 10, 14, 13));
  GetImage(10, 10, 14, 13, img.data());
  struct Place {
    int x, y, visible;
  };
  // The image is 5 by 4. At (-4, -3) only its last pixel shows, at (637, 477) 3 * 3, at (-2, 470)
  // 3 * 4. At INT_MAX - 2 the right edge passes the int range and must not wrap back onto the
  // screen.
  const Place places[] = {{-4, -3, 1},           {637, 477, 9},      {-2, 470, 12}, {640, 0, 0},
                          {0, 480, 0},           {-5, 0, 0},         {0, -4, 0},    {INT_MIN, INT_MIN, 0},
                          {INT_MAX, INT_MAX, 0}, {INT_MAX - 2, 0, 0}};
  for (const Place& p : places) {
    ClearViewPort();
    PutImage(p.x, p.y, img.data(), CopyPut);
    EXPECT_EQ(CountOf(Brown), p.visible) << p.x << "," << p.y;
    EXPECT_EQ(Lit().size(), static_cast<size_t>(p.visible));
  }
}

}  // namespace
}  // namespace graph_test
