#include "platform/host_common/screen_blit.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using host::FitScreen;
using host::OpeningScale;
using host::PixelColors;
using host::PixelTarget;
using host::ShownScreen;
using host::Viewport;
using machine::FrameBuffer;

TEST(FitScreenTest, LargestWholeScaleCentred) {
  struct Case {
    int w, h;
    Viewport expected;
  };
  const Case cases[] = {
      {640, 480, {1, 0, 0, 640, 480}},
      {1279, 959, {1, 319, 239, 640, 480}},  // one pixel short of scale 2
      {1280, 960, {2, 0, 0, 1280, 960}},
      {1920, 1080, {2, 320, 60, 1280, 960}},  // wide screen: black bars left and right
      {1300, 2000, {2, 10, 520, 1280, 960}},  // tall window: bars above and below
      {2560, 1440, {3, 320, 0, 1920, 1440}},
      {3840, 2160, {4, 640, 120, 2560, 1920}},
      {500, 300, {1, 0, 0, 640, 480}},  // smaller than the screen: top-left part shown
      {0, 0, {1, 0, 0, 640, 480}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitScreen(c.w, c.h), c.expected) << c.w << " x " << c.h;
  }
}

TEST(OpeningScaleTest, LargestScaleWhoseFramedWindowFits) {
  struct Case {
    int w, h, frame_w, frame_h, expected;
  };
  const Case cases[] = {
      {1024, 768, 0, 0, 1},   {1280, 960, 0, 0, 2},  {1280, 960, 2, 30, 1},  // the title bar tips it
      {1920, 1050, 0, 0, 2},  {2560, 1400, 0, 0, 2}, {2560, 1440, 0, 0, 3},
      {3840, 2100, 4, 40, 4}, {800, 400, 0, 0, 1},   {0, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OpeningScale(c.w, c.h, c.frame_w, c.frame_h), c.expected)
        << c.w << " x " << c.h << " frame " << c.frame_w << " x " << c.frame_h;
  }
}

// A target filled with a marker color, so untouched pixels show.
struct Target {
  static constexpr uint32_t Untouched = 0xDEADBEEF;
  Target(int w, int h, int pad = 3) : pixels(static_cast<size_t>((w + pad) * h), Untouched) {
    view = {pixels.data(), w + pad, w, h};
  }
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y * view.pitch + x)]; }
  std::vector<uint32_t> pixels;
  PixelTarget view;
};

PixelColors TestColors(uint8_t background) {
  PixelColors c{};
  for (size_t i = 0; i < c.size(); ++i) c[i] = 0x100u + static_cast<uint32_t>(i);
  c[0] = 0x200u + background;  // index 0 shows the background color
  return c;
}

TEST(DrawRowsTest, EachScreenPixelBecomesAScaledBlockInsideTheViewport) {
  auto screen = std::make_unique<FrameBuffer>();
  screen->Set(0, 0, 15);
  screen->Set(639, 0, 9);
  screen->Set(5, 7, 4);
  screen->Set(639, 479, 14);
  const PixelColors colors = TestColors(1);
  Target t(1400, 1000);
  const Viewport vp = FitScreen(1400, 1000);  // scale 2 at (60, 20)
  host::FillBorders(t.view, vp, 0);
  host::DrawRows(*screen, colors, t.view, vp, 0, 479);

  struct Probe {
    int x, y;
    uint32_t expected;
  };
  const Probe probes[] = {
      {60, 20, colors[15]},
      {61, 21, colors[15]},
      {62, 20, colors[0]},  // block of (0, 0)
      {60 + 1278, 20, colors[9]},
      {60 + 1279, 21, colors[9]},  // (639, 0)
      {60 + 10, 20 + 14, colors[4]},
      {60 + 11, 20 + 15, colors[4]},
      {60 + 12, 20 + 14, colors[0]},
      {60 + 10, 20 + 16, colors[0]},      // below (5, 7)
      {60 + 1279, 20 + 959, colors[14]},  // (639, 479)
      {59, 20, 0},
      {60, 19, 0},
      {60 + 1280, 500, 0},
      {700, 20 + 960, 0},
      {0, 0, 0},
      {1399, 999, 0},
  };
  for (const Probe& p : probes) EXPECT_EQ(t.At(p.x, p.y), p.expected) << p.x << ", " << p.y;
  // The padding past the target's width is never written.
  EXPECT_EQ(t.pixels[static_cast<size_t>(1400)], Target::Untouched);
}

TEST(DrawRowsTest, DrawsOnlyTheRowsAskedForAndClipsToTheTarget) {
  auto screen = std::make_unique<FrameBuffer>();
  for (int y = 0; y < machine::ScreenHeight; ++y) screen->Set(100, y, 2);
  const PixelColors colors = TestColors(0);
  Target t(600, 400);  // smaller than the screen at scale 1
  host::DrawRows(*screen, colors, t.view, FitScreen(600, 400), 10, 12);
  EXPECT_EQ(t.At(100, 9), Target::Untouched);
  EXPECT_EQ(t.At(100, 10), colors[2]);
  EXPECT_EQ(t.At(99, 12), colors[0]);
  EXPECT_EQ(t.At(599, 11), colors[0]);
  EXPECT_EQ(t.At(100, 13), Target::Untouched);
  EXPECT_EQ(t.pixels[static_cast<size_t>(11 * t.view.pitch + 600)], Target::Untouched);
  // Rows below the target are skipped, not written past its end.
  Target small(640, 100, 0);
  host::DrawRows(*screen, colors, small.view, Viewport{}, 0, 479);
  EXPECT_EQ(small.At(100, 99), colors[2]);
}

TEST(ShownScreenTest, ReportsTheBandOfChangedRows) {
  auto screen = std::make_unique<FrameBuffer>();
  ShownScreen shown;
  ShownScreen::Rows rows = shown.Update(*screen);
  EXPECT_EQ(rows.first, 0);  // nothing shown yet: everything
  EXPECT_EQ(rows.last, 479);
  EXPECT_TRUE(shown.Update(*screen).empty());

  screen->Set(3, 40, 1);
  screen->Set(600, 200, 1);
  rows = shown.Update(*screen);
  EXPECT_EQ(rows.first, 40);
  EXPECT_EQ(rows.last, 200);

  // Drawn over and back again between two looks: the row is drawn again, once.
  screen->Set(10, 10, 5);
  screen->Set(10, 10, 0);
  rows = shown.Update(*screen);
  EXPECT_EQ(rows.first, 10);
  EXPECT_EQ(rows.last, 10);
  EXPECT_TRUE(shown.Update(*screen).empty());

  // A cleared screen: every row.
  screen->Clear();
  rows = shown.Update(*screen);
  EXPECT_EQ(rows.first, 0);
  EXPECT_EQ(rows.last, 479);

  // A new background color changes every index-0 pixel.
  screen->SetBackground(4);
  rows = shown.Update(*screen);
  EXPECT_EQ(rows.first, 0);
  EXPECT_EQ(rows.last, 479);

  shown.Forget();
  EXPECT_EQ(shown.Update(*screen).last, 479);
}

}  // namespace
