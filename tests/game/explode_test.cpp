// The explosion, the reveal and the game-over screen, run in-process on a field
// laid by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

#include "game/explode.h"
#include "game/state.h"
#include "game/status_bar.h"
#include "pictures/tank.h"
#include "platform/graph/graph.h"
#include "platform/pc/pc.h"
#include "tests/game/explode_key_host.h"

namespace {

using endgame::BombCentre;

struct BoardCase {
  const char* name;
  uint8_t small_cells;
  std::pair<int, int> tank;                    // the bomb cell the tank slid onto
  std::vector<std::pair<int, int>> bombs;      // bombs on the playing area
  std::vector<std::pair<int, int>> off_board;  // codes the reveal must not look at
  int spark[3];                                // sizes of the sweep's sparks
  int last_spark;
  friend void PrintTo(const BoardCase& k, std::ostream* os) { *os << k.name; }
};

// clang-format off
const BoardCase Boards[] = {
    {"Large", 0, {4, 6}, {{1, 3}, {1, 10}, {2, 2}, {4, 5}, {7, 1}, {7, 10}}, {{0, 5}, {3, 0}, {5, 11}, {8, 3}},
     {13, 7, 3}, 5},
    {"Small", 1, {9, 12}, {{1, 2}, {1, 20}, {5, 7}, {9, 11}, {9, 13}, {14, 1}, {14, 20}}, {{0, 9}, {6, 0}, {3, 21}, {15, 4}},
     {6, 3, 1}, 2},
};
// clang-format on

int CellPitch(int small_cells) { return small_cells == 0 ? 56 : 28; }

struct Rect {
  int x1, y1, x2, y2;
  bool Holds(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// Remembers the screen at the start of a chosen step of the sweep.
class SweepHost : public endgame::KeyWaitHost {
 public:
  size_t shot_at_tone = 0;  // 1-based count of ToneOn
  machine::FrameBuffer shot;
  void ToneOn(uint16_t hz) override {
    KeyWaitHost::ToneOn(hz);
    if (++tones_on_ == shot_at_tone) shot = machine::TheMachine().screen;
  }

 private:
  size_t tones_on_ = 0;
};

class ExplodeTest : public endgame::EndOfGameTest<SweepHost>, public ::testing::WithParamInterface<BoardCase> {
 protected:
  void SetUp() override {
    EndOfGameTest::SetUp();
    const BoardCase& k = GetParam();
    SmallCells = k.small_cells;
    ZoneMode = 'N';
    BuildTankSprites();
    SmallCells = k.small_cells;
    SetBkColor(Red);
    ClearViewPort();
    const int cell = CellPitch(k.small_cells);
    TankX = static_cast<int16_t>(k.small_cells == 0 ? cell * k.tank.second - 10 : cell * k.tank.second + 16);
    TankY = static_cast<int16_t>(k.small_cells == 0 ? cell * k.tank.first - 42 : cell * k.tank.first - 15);
    for (auto [r, c] : k.bombs) Cell(r, c) = CellBomb;
    for (auto [r, c] : k.off_board) Cell(r, c) = CellBomb;
    PutTank(CopyPut);
    before = Screen();
    RandomSeed = 0x1234567u;
  }
  Rect Square() const {
    const int cell = CellPitch(GetParam().small_cells);
    return {TankX, TankY, TankX + cell, TankY + cell};
  }
  machine::FrameBuffer before;
};

TEST_P(ExplodeTest, FallingToneSweepsFrom150To20Hz) {
  Explode();
  const auto& tones = host.Tones();
  ASSERT_EQ(tones.size(), 2u * 131u);
  for (size_t i = 0; i < 131; ++i) {
    EXPECT_EQ(tones[2 * i].hz, static_cast<int>(150 - i));
    EXPECT_FALSE(tones[2 * i + 1].on);
    EXPECT_EQ(tones[2 * i + 1].time_ns - tones[2 * i].time_ns, 5'000'000u) << "step " << i;
  }
  // The whole sweep is over before the first key wait.
  ASSERT_FALSE(host.waits.empty());
  EXPECT_EQ(host.waits[0].tones_before, tones.size());
}

TEST_P(ExplodeTest, SparksOfTheSweepTakeTheirOwnRandomColors) {
  const BoardCase& k = GetParam();
  const int16_t x0 = TankX, y0 = TankY;
  const size_t step = 40;  // sparks of step 39 are on the screen when step 40 begins
  host.shot_at_tone = step;
  uint32_t seed = RandomSeed;
  Explode();

  int colors[3] = {};
  for (size_t s = 1; s < step; ++s)
    for (int& c : colors) c = endgame::NextRandom(seed, 15);
  const int cx = x0 + (k.small_cells == 0 ? 30 : 15), cy = y0 + (k.small_cells == 0 ? 30 : 15);
  // The right-hand point of each spark's upper side; the centre shows the smallest spark.
  EXPECT_EQ(host.shot.At(cx + 2 * k.spark[0], cy - k.spark[0]), colors[0]);
  EXPECT_EQ(host.shot.At(cx + 2 * k.spark[1], cy - k.spark[1]), colors[1]);
  EXPECT_EQ(host.shot.At(cx, cy), colors[2]);
  EXPECT_EQ(host.shot.At(x0, y0), LightRed) << "light-red square";
  EXPECT_EQ(host.shot.At(x0 + CellPitch(k.small_cells), y0 + CellPitch(k.small_cells)), LightRed);
  int cyan = 0;
  for (int y = StatusBar.y1; y <= StatusBar.y2; ++y)
    for (int x = StatusBar.x1; x <= StatusBar.x2; ++x) cyan += host.shot.At(x, y) == LightCyan;
  EXPECT_GT(cyan, 0) << "the blast's text in the status bar";
}

TEST_P(ExplodeTest, RevealDrawsEveryOtherBombOfThePlayingArea) {
  const BoardCase& k = GetParam();
  const int16_t x0 = TankX, y0 = TankY;
  Explode();
  EXPECT_EQ(TankX, x0);
  EXPECT_EQ(TankY, y0);
  ASSERT_EQ(host.waits.size(), 2u);
  const machine::FrameBuffer& shot = host.waits[0].screen;
  EXPECT_EQ(shot.background, Red);

  const Rect square = Square();
  const Rect bar{StatusBar.x1, StatusBar.y1, StatusBar.x2, StatusBar.y2};
  std::vector<Rect> bomb_boxes;
  for (auto [r, c] : k.bombs) {
    auto [bx, by] = BombCentre(k.small_cells, r, c);
    bomb_boxes.push_back(k.small_cells == 0 ? Rect{bx - 15, by - 31, bx + 21, by + 15}
                                            : Rect{bx - 7, by - 14, bx + 9, by + 7});
    EXPECT_EQ(shot.At(bx + 2, by + 2), DarkGray) << "ball of the bomb at " << r << "," << c;
    EXPECT_EQ(shot.At(bx + (k.small_cells == 0 ? 15 : 7), by - (k.small_cells == 0 ? 25 : 12)), Yellow)
        << "lit fuse of the bomb at " << r << "," << c;
  }
  // Nothing else changed: no bomb off the playing area, no trace of the sprite around the square.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      if (shot.At(x, y) == before.At(x, y) || square.Holds(x, y) || bar.Holds(x, y)) continue;
      bool in_bomb = false;
      for (const Rect& b : bomb_boxes) in_bomb = in_bomb || b.Holds(x, y);
      ASSERT_TRUE(in_bomb) << "stray pixel at " << x << "," << y;
    }

  // After the sweep: the square wiped, the last small blue spark on the centre, the
  // status bar in yellow on magenta.
  const int cx = x0 + (k.small_cells == 0 ? 30 : 15), cy = y0 + (k.small_cells == 0 ? 30 : 15);
  EXPECT_EQ(shot.At(cx, cy), Blue);
  EXPECT_EQ(shot.At(cx + 2 * k.last_spark, cy + k.last_spark), Blue);
  // Outer points of the sweep's largest spark, clear of the wreck: wiped back to light red.
  EXPECT_EQ(shot.At(cx + 2 * k.spark[0], cy - k.spark[0]), LightRed);
  EXPECT_EQ(shot.At(cx - 2 * k.spark[0], cy + k.spark[0]), LightRed);
  EXPECT_EQ(shot.At(square.x1, square.y1), LightRed);
  EXPECT_EQ(shot.At(square.x2, square.y2), LightRed);
  EXPECT_EQ(shot.At(square.x2, square.y1), LightRed);
  int yellow = 0, other = 0;
  for (int y = bar.y1; y <= bar.y2; ++y)
    for (int x = bar.x1; x <= bar.x2; ++x) {
      yellow += shot.At(x, y) == Yellow;
      other += shot.At(x, y) != Yellow && shot.At(x, y) != Magenta;
    }
  EXPECT_GT(yellow, 0);
  EXPECT_EQ(other, 0);
}

TEST_P(ExplodeTest, GameOverScreenIsBlackWithEdgedTexts) {
  Explode();
  ASSERT_EQ(host.waits.size(), 2u);
  const machine::FrameBuffer& shot = host.waits[1].screen;
  EXPECT_EQ(shot.background, Black);
  for (uint8_t cell : host.waits[1].field) ASSERT_EQ(cell, CellEmpty);

  const Rect game_over{240, 210, 240 + 9 * 16 - 1, 210 + 15};
  const Rect simpler{1, 260, 1 + 39 * 16 - 1, 260 + 15};
  int counts[16] = {};
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const int c = shot.At(x, y);
      ++counts[c];
      if (c == 9) {
        ASSERT_TRUE(game_over.Holds(x, y)) << x << "," << y;
        // The white copy one pixel up and left shows wherever the blue one leaves it.
        ASSERT_TRUE(shot.At(x - 1, y - 1) == White || shot.At(x - 1, y - 1) == LightBlue) << x << "," << y;
      } else if (c == 12) {
        ASSERT_TRUE(simpler.Holds(x, y)) << x << "," << y;
        ASSERT_TRUE(shot.At(x - 1, y - 1) == White || shot.At(x - 1, y - 1) == LightRed) << x << "," << y;
      } else if (c == 15) {
        const bool edge = Rect{game_over.x1 - 1, game_over.y1 - 1, game_over.x2, game_over.y2}.Holds(x, y) ||
                          Rect{simpler.x1 - 1, simpler.y1 - 1, simpler.x2, simpler.y2}.Holds(x, y);
        ASSERT_TRUE(edge) << x << "," << y;
      } else {
        ASSERT_EQ(c, 0) << x << "," << y;
      }
    }
  EXPECT_GT(counts[9], 0);
  EXPECT_GT(counts[12], 0);
  EXPECT_GT(counts[15], 0);
}

TEST_P(ExplodeTest, RevealAndGameOverEachNeedTheirOwnKey) {
  // Two keys already typed at the reveal: the game-over screen still waits for a third.
  host.keys_per_wait = 2;
  Explode();
  EXPECT_EQ(host.waits.size(), 2u);
  EXPECT_TRUE(KeyWaiting()) << "the key that ends the game-over screen stays for the intro";
  EXPECT_EQ(SmallCells, GetParam().small_cells);
  EXPECT_EQ(ZoneMode, 'N');
  for (uint8_t cell : Minefield) ASSERT_EQ(cell, CellEmpty);
}

INSTANTIATE_TEST_SUITE_P(Boards, ExplodeTest, ::testing::ValuesIn(Boards),
                         [](const ::testing::TestParamInfo<BoardCase>& i) { return std::string(i.param.name); });

}  // namespace
