// Start-up of the graphics mode, the settings it resets, results and messages,
// the background color and clearing.
#include <atomic>
#include <cstdlib>
#include <new>
#include <set>
#include <string>

#include "platform/graph/graph_internal.h"
#include "platform/pc/power_on.h"
#include "tests/platform/graph/raster_fixture.h"

// Counts heap allocations, so that a test can tell whether a call takes memory.
// (g++ takes the free of a block from this operator new for a mismatch once inlined.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
// Its constructor is constexpr, so the counter is ready before any dynamic initializer allocates.
// It is atomic because operator new can be entered from more than one thread.
std::atomic<long> allocations{0};
}
// Replaces the global operator new for the whole test binary. malloc(0) may return null, which
// would look like running out of memory, so an empty request takes one byte. Direct calls of
// malloc are not counted.
void* operator new(std::size_t n) {
  ++allocations;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
// Blocks come from malloc above, so they must go back through free. The compiler may call the
// plain or the sized form, so both are replaced.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace graph_test {
namespace {

TEST_F(RasterTest, InitGraphDetectsTheVga) {
  int16_t driver = Detect, mode = 0;
  InitGraph(driver, mode, "");
  EXPECT_EQ(driver, VGA);
  EXPECT_EQ(mode, VGAHi);
  EXPECT_EQ(GraphResult(), grOk);
  // Asked for again by the numbers it chose.
  InitGraph(driver, mode, "");
  EXPECT_EQ(driver, VGA);
  EXPECT_EQ(mode, VGAHi);
}

// The failure code comes back in driver as well as through GraphResult, and the pixel drawn
// beforehand shows that a refused start leaves the picture alone.
TEST_F(RasterTest, InitGraphRefusesAnAdapterThatIsNotThere) {
  PutPixel(1, 1, Magenta);
  int16_t driver = 1, mode = 0;  // a CGA
  InitGraph(driver, mode, "");
  EXPECT_EQ(driver, grNotDetected);
  EXPECT_EQ(GraphResult(), grNotDetected);
  EXPECT_EQ(GetPixel(1, 1), Magenta);
}

TEST_F(RasterTest, EveryInitGraphStartsAfreshWithTheDefaults) {
  SetColor(Red);
  SetFillStyle(EmptyFill, Green);
  SetLineStyle(0, 0, 3);
  SetBkColor(Brown);
  MoveTo(100, 200);
  // Set directly in the library's state, bypassing SetTextStyle.
  gfx::Graph().text = {3, 1, 7};
  PutPixel(5, 5, LightBlue);
  int16_t driver = VGA, mode = VGAHi;
  InitGraph(driver, mode, "");
  EXPECT_TRUE(Lit().empty());
  EXPECT_EQ(Screen().background, Black);
  EXPECT_EQ(Screen().Rgb(5, 5), 0x000000u);
  EXPECT_EQ(GetX(), 0);
  EXPECT_EQ(GetY(), 0);
  EXPECT_EQ(gfx::Graph().text.font, 0);
  EXPECT_EQ(gfx::Graph().text.direction, 0);
  EXPECT_EQ(gfx::Graph().text.size, 1);
  // Both ends count: x 10 to 20 makes 11 pixels. A leftover thickness of 3 would light more, and a
  // leftover red would leave none of them white.
  Line(10, 10, 20, 10);  // white, one pixel thick
  EXPECT_EQ(PixelsOf(White).size(), 11u);
  EXPECT_EQ(Lit().size(), 11u);
  // Adds 2 x 2 pixels to the line's 11, hence 15.
  Bar(30, 30, 31, 31);  // solid fill in 15
  EXPECT_EQ(PixelsOf(White).size(), 15u);
}

TEST_F(RasterTest, RepeatedInitGraphTakesNoMemory) {
  int16_t driver = VGA, mode = VGAHi;
  InitGraph(driver, mode, "");
  // Read after a first InitGraph, so memory taken once by that call is not held against the
  // repeats.
  const long before = allocations.load();
  const size_t heap = M().HeapUsed();
  for (int i = 0; i < 5000; ++i) InitGraph(driver, mode, "");
  EXPECT_EQ(allocations.load(), before);
  EXPECT_EQ(M().HeapUsed(), heap);
}

TEST_F(RasterTest, GraphResultReportsTheLastFailureOnce) {
  EXPECT_EQ(GraphResult(), grOk);
  EXPECT_EQ(ImageSize(0, 0, 639, 479), 0);
  // Reading the result also resets it, so the second read gives grOk.
  EXPECT_EQ(GraphResult(), grError);
  EXPECT_EQ(GraphResult(), grOk);
  SetLineStyle(0, 0, 5);
  EXPECT_EQ(GraphResult(), grError);
  EXPECT_EQ(GraphResult(), grOk);
}

TEST(GraphErrorMsgTest, MessagesOfTheCodes) {
  EXPECT_STREQ(GraphErrorMsg(grOk), "No error");
  EXPECT_STREQ(GraphErrorMsg(grInvalidDriver), "Invalid device driver file ()");
  EXPECT_STREQ(GraphErrorMsg(grInvalidFont), "Invalid font file ()");
  std::set<std::string> seen;
  for (int code = -18; code <= 0; ++code) {
    const char* msg = GraphErrorMsg(code);
    // Fatal on null, because building a std::string from a null pointer is undefined.
    ASSERT_NE(msg, nullptr);
    EXPECT_GT(std::string(msg).size(), 0u) << code;
    // These two codes are exempt from the rule that no two messages are alike; insert reports
    // false for a repeated text.
    if (code != -16 && code != -17) {
      EXPECT_TRUE(seen.insert(msg).second) << code << " " << msg;
    }
  }
  EXPECT_GT(std::string(GraphErrorMsg(12345)).size(), 0u);
}

TEST_F(RasterTest, SetBkColorShowsAtOnceOnEveryIndexZeroPixel) {
  SetFillStyle(SolidFill, Magenta);
  Bar(0, 0, 9, 9);
  SetBkColor(Cyan);
  for (int y = 0; y < machine::ScreenHeight; ++y) {
    for (int x = 0; x < machine::ScreenWidth; ++x) {
      const uint32_t want = (x < 10 && y < 10) ? machine::StandardColors[Magenta] : machine::StandardColors[Cyan];
      ASSERT_EQ(Screen().Rgb(x, y), want) << x << "," << y;
    }
  }
  // Out of range: ignored.
  for (int c : {16, -1, 255}) {
    // Keeping only the low four bits would turn 16 into 0 and both -1 and 255 into 15, so the
    // background would no longer be Cyan (3).
    SetBkColor(c);
    EXPECT_EQ(Screen().background, Cyan) << c;
  }
  SetBkColor(Black);
  EXPECT_EQ(Screen().Rgb(300, 300), 0x000000u);
}

TEST_F(RasterTest, ClearViewPortClearsAndHomes) {
  SetBkColor(Green);
  Bar(0, 0, 639, 479);
  MoveTo(50, 60);
  ClearViewPort();
  EXPECT_TRUE(Lit().empty());
  EXPECT_EQ(GetX(), 0);
  EXPECT_EQ(GetY(), 0);
  EXPECT_EQ(Screen().background, Green);  // the background color stays
}

// InitGraph is not called after PowerOn, so the defaults checked here must come from PowerOn
// itself.
TEST_F(RasterTest, PowerOnRestoresTheLibraryDefaults) {
  SetColor(Cyan);
  SetLineStyle(0, 0, 3);
  MoveTo(7, 8);
  PowerOn();
  EXPECT_EQ(gfx::Graph().color, White);
  EXPECT_EQ(gfx::Graph().thickness, 1);
  EXPECT_EQ(GetX(), 0);
}

}  // namespace
}  // namespace graph_test
