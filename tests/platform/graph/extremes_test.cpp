// Coordinates far outside the screen: exact results where they are known, and a
// stream of random extreme calls that must neither crash nor touch anything but
// the frame buffer's pixels.
#include <climits>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include "platform/graph/graph_internal.h"
#include "platform/graph/raster_geometry.h"
#include "tests/platform/graph/raster_fixture.h"

namespace graph_test {
namespace {

// The rasteriser's integer root, exact at squares and next to them up to its limit.
TEST(FloorSqrtTest, IsTheLargestRootNotAbove) {
  using gfx::UWide;
  const UWide big = (UWide{1} << 126) - 1;
  const uint64_t big_root = (uint64_t{1} << 63) - 1;  // (2^63 - 1)^2 < 2^126 - 1 < 2^126
  const uint64_t roots[] = {1, 2, 3, 1000, 46341, 3037000499u, uint64_t{1} << 40, (uint64_t{1} << 62) + 12345};
  EXPECT_EQ(gfx::FloorSqrt(0), 0u);
  EXPECT_EQ(gfx::FloorSqrt(big), big_root);
  for (uint64_t r : roots) {
    const UWide sq = static_cast<UWide>(r) * r;
    EXPECT_EQ(gfx::FloorSqrt(sq), r) << r;
    EXPECT_EQ(gfx::FloorSqrt(sq - 1), r - 1) << r;
    EXPECT_EQ(gfx::FloorSqrt(sq + 2 * static_cast<UWide>(r)), r) << r;  // (r + 1)^2 - 1
  }
}

TEST_F(RasterTest, HugeLinesAreClippedToTheirOnScreenPixels) {
  Line(INT_MIN, 240, INT_MAX, 240);
  EXPECT_EQ(CountOf(White), machine::ScreenWidth);
  for (int x = 0; x < machine::ScreenWidth; ++x) ASSERT_EQ(Screen().At(x, 240), White);
  ClearViewPort();
  Line(-32768, -32768, 32767, 32767);  // the exact diagonal
  EXPECT_EQ(CountOf(White), machine::ScreenHeight);
  EXPECT_EQ(Screen().At(100, 100), White);
  EXPECT_EQ(Screen().At(479, 479), White);
  ClearViewPort();
  Line(320, INT_MIN, 320, INT_MAX);
  EXPECT_EQ(CountOf(White), machine::ScreenHeight);
  ClearViewPort();
  SetLineStyle(0, 0, 3);
  Line(INT_MIN, 0, INT_MAX, 0);  // the copy above is off screen
  EXPECT_EQ(CountOf(White), 2 * machine::ScreenWidth);
  Line(INT_MAX, INT_MAX, INT_MAX, INT_MAX);
  Line(INT_MIN, INT_MIN, INT_MIN, INT_MIN);
  EXPECT_EQ(CountOf(White), 2 * machine::ScreenWidth);
}

TEST_F(RasterTest, HugeShapesCoverTheScreenOrMissIt) {
  Bar(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  EXPECT_EQ(CountOf(White), machine::ScreenWidth * machine::ScreenHeight);
  ClearViewPort();
  SetFillStyle(SolidFill, Green);
  SetColor(Red);
  FillEllipse(320, 240, INT_MAX, INT_MAX);  // outline far away, the screen all inside
  EXPECT_EQ(CountOf(Green), machine::ScreenWidth * machine::ScreenHeight);
  ClearViewPort();
  Circle(320, 240, INT_MAX);  // encloses the screen
  Arc(320, 240, 0, 360, INT_MAX);
  Circle(INT_MIN, INT_MIN, 100);
  EXPECT_TRUE(Lit().empty());
}

TEST_F(RasterTest, HugeCircleCrossingTheScreenIsDrawnWhereItCrosses) {
  const int r = 1 << 30;
  Circle(100 - r, 240, r);  // its east point is (100, 240)
  const PixelSet lit = Lit();
  EXPECT_TRUE(lit.count({100, 240}));
  // Near the east point the circle is an almost vertical line at x = 100.
  for (auto [x, y] : lit) EXPECT_EQ(x, 100) << x << "," << y;
  EXPECT_EQ(lit.size(), static_cast<size_t>(machine::ScreenHeight));
}

TEST_F(RasterTest, CurrentPositionSaturatesAtTheEdgeOfTheIntRange) {
  MoveTo(INT_MAX, INT_MIN);
  LineRel(INT_MAX, INT_MIN);
  EXPECT_EQ(GetX(), INT_MAX);
  EXPECT_EQ(GetY(), INT_MIN);
  EXPECT_TRUE(Lit().empty());
}

// Everything of the machine after the pixel array, to catch a stray write past it.
struct Canary {
  uint8_t background;
  uint8_t last_byte;
  bool key_waiting;
  uint64_t heap_used;
};

TEST_F(RasterTest, RandomExtremeCallsStayInsideTheFrameBuffer) {
  std::mt19937 rng(1234);
  const int extremes[] = {INT_MIN, INT_MIN + 1, -65536, -32768, -32767, -1000,       -1,     0,
                          1,       239,         240,    319,    320,    479,         480,    639,
                          640,     1000,        32767,  32768,  65535,  INT_MAX - 1, INT_MAX};
  const auto pick = [&]() -> int {
    if (rng() % 4 == 0) return static_cast<int>(rng());
    return extremes[rng() % std::size(extremes)];
  };
  std::vector<uint8_t> image(65535);
  SetBkColor(Cyan);
  const Canary before{Screen().background, M().keyboard.LastByte(), M().keyboard.KeyWaiting(), M().HeapUsed()};
  for (int i = 0; i < 4000; ++i) {
    SetColor(pick());
    SetFillStyle(static_cast<int>(rng() % 2), pick());
    SetLineStyle(0, 0, rng() % 2 ? 1 : 3);
    const int a = pick(), b = pick(), c = pick(), d = pick(), e = pick();
    switch (rng() % 12) {
      case 0: Line(a, b, c, d); break;
      case 1:
        MoveTo(a, b);
        LineRel(c, d);
        break;
      case 2: Rectangle(a, b, c, d); break;
      case 3: Bar(a, b, c, d); break;
      case 4: Circle(a, b, c); break;
      case 5: Arc(a, b, c, d, e); break;
      case 6: FillEllipse(a, b, c, d); break;
      case 7: PutPixel(a, b, c); break;
      case 8: FloodFill(static_cast<int>(rng() % 700) - 30, static_cast<int>(rng() % 540) - 30, c); break;
      case 9: {
        // Corners a few hundred pixels apart, wrapping around the int range as they may.
        const int x2 = static_cast<int>(static_cast<unsigned>(a) + rng() % 300);
        const int y2 = static_cast<int>(static_cast<unsigned>(b) + rng() % 200);
        if (ImageSize(a, b, x2, y2) != 0) GetImage(a, b, x2, y2, image.data());
        break;
      }
      case 10: PutImage(a, b, image.data(), static_cast<int>(rng() % 2)); break;
      default: {
        // A random header: any width and height the 16 bits allow.
        std::vector<uint8_t> big(4 + 300 * 200);
        const uint16_t w = static_cast<uint16_t>(rng() % 301), h = static_cast<uint16_t>(rng() % 201);
        std::memcpy(big.data(), &w, 2);
        std::memcpy(big.data() + 2, &h, 2);
        PutImage(a, b, big.data(), XorPut);
      }
    }
    (void)GetPixel(a, b);
  }
  (void)GraphResult();
  for (uint8_t p : Screen().pixels) ASSERT_LT(p, 16);
  const Canary after{Screen().background, M().keyboard.LastByte(), M().keyboard.KeyWaiting(), M().HeapUsed()};
  EXPECT_EQ(after.background, before.background);
  EXPECT_EQ(after.last_byte, before.last_byte);
  EXPECT_EQ(after.key_waiting, before.key_waiting);
  EXPECT_EQ(after.heap_used, before.heap_used);
}

}  // namespace
}  // namespace graph_test
