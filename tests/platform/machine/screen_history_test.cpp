// The pictures a viewer saw while the program changed the background again and again
// in one instant, played back at the pace of the drawing.
#include "platform/machine/screen_history.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using machine::FrameBuffer;
using machine::ScreenHistory;

constexpr uint64_t Pixel = ScreenHistory::DrawNsPerPixel;

class ScreenHistoryTest : public ::testing::Test {
 protected:
  // Draws n pixels of a row, as a bomb would.
  void Draw(int y, int n, uint8_t color) {
    for (int x = 0; x < n; ++x) screen->Set(x, y, color);
  }
  void ChangeBackground(uint8_t color, uint64_t now_ns) {
    history.BeforeBackgroundChange(*screen, color, now_ns);
    screen->SetBackground(color);
  }
  std::unique_ptr<FrameBuffer> screen = std::make_unique<FrameBuffer>();
  ScreenHistory history;
};

// Three cells drawn in one instant, a new background after each, as the reveal does.
TEST_F(ScreenHistoryTest, PicturesOfOneInstantPlayInOrderForTheirDrawingTime) {
  const uint64_t t0 = 5'000'000;
  screen->SetBackground(4);
  ChangeBackground(2, t0);  // after the first cell (nothing to draw)
  Draw(10, 100, 8);         // a bomb in the second cell
  ChangeBackground(3, t0);
  ChangeBackground(5, t0);  // an empty cell: its picture shows for no time
  Draw(20, 50, 8);          // the next bomb
  ChangeBackground(4, t0);  // the row ends on red
  history.TimePassed(*screen, t0 + 1);

  struct Case {
    uint64_t at;
    uint8_t background;
    bool first_bomb, second_bomb;
  };
  const Case cases[] = {
      {t0, 2, false, false},  // the first bomb is being drawn on green
      {t0 + 100 * Pixel - 1, 2, false, false},
      {t0 + 100 * Pixel, 5, true, false},  // cyan came and went in no time
      {t0 + 150 * Pixel - 1, 5, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at - t0);
    const FrameBuffer& shown = history.Shown(*screen, c.at);
    EXPECT_NE(&shown, screen.get());
    EXPECT_EQ(shown.background, c.background);
    EXPECT_EQ(shown.At(50, 10) == 8, c.first_bomb);
    EXPECT_EQ(shown.At(25, 20) == 8, c.second_bomb);
  }
  EXPECT_EQ(history.NextChangeAfter(*screen, t0 + 10), t0 + 100 * Pixel);
  // Once every picture has had its time, the screen itself shows.
  EXPECT_EQ(&history.Shown(*screen, t0 + 150 * Pixel), screen.get());
  EXPECT_EQ(history.NextChangeAfter(*screen, t0 + 150 * Pixel), UINT64_MAX);
}

TEST_F(ScreenHistoryTest, AChangeAloneOrSpreadOverTimeShowsNoPicture) {
  Draw(10, 300, 8);
  ChangeBackground(1, 1000);
  history.TimePassed(*screen, 2000);
  EXPECT_EQ(&history.Shown(*screen, 2000), screen.get());
  // Changes at different times are seen as they happen.
  Draw(11, 300, 8);
  ChangeBackground(2, 3000);
  Draw(12, 300, 8);
  ChangeBackground(3, 4000);
  EXPECT_EQ(&history.Shown(*screen, 4000), screen.get());
  EXPECT_EQ(history.NextChangeAfter(*screen, 4000), UINT64_MAX);
}

TEST_F(ScreenHistoryTest, DrawingAfterTheInstantEndsThePlayback) {
  ChangeBackground(2, 7000);
  Draw(10, 400, 8);
  ChangeBackground(4, 7000);
  ASSERT_NE(&history.Shown(*screen, 7001), screen.get());
  // A key ends the wait and the program writes its next message.
  screen->Set(600, 450, 14);
  EXPECT_EQ(&history.Shown(*screen, 7002), screen.get());
  EXPECT_EQ(history.NextChangeAfter(*screen, 7002), UINT64_MAX);
}

TEST_F(ScreenHistoryTest, PicturesBeyondTheMemoryLimitShowAtOnce) {
  // Each picture changes every row: far more than the limit keeps.
  const int pictures = 40;
  ChangeBackground(1, 9000);
  for (int i = 0; i < pictures; ++i) {
    for (int y = 0; y < machine::ScreenHeight; ++y) screen->Set(0, y, static_cast<uint8_t>(i % 15 + 1));
    ChangeBackground(static_cast<uint8_t>(i % 2 + 2), 9000);
  }
  int shown = 0;
  for (uint64_t t = 9000; t != UINT64_MAX; t = history.NextChangeAfter(*screen, t)) ++shown;
  // Some 13 pictures of 300 KB fit in 4 MB; the rest show at once with the screen.
  EXPECT_GE(shown, 10);
  EXPECT_LT(shown, pictures);
}

}  // namespace
