// In-process runs of the end-of-game routines: a host that answers each key wait
// with a key press and keeps what the screen, the field and the generator held when
// the game began to wait.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "game/state.h"
#include "platform/bgi_blocks.h"
#include "platform/graph.h"
#include "platform/machine/machine.h"
#include "platform/pc.h"
#include "platform/power_on.h"
#include "tests/support/test_host.h"

namespace endgame {

class KeyWaitHost : public test::TestHost {
 public:
  struct Waited {
    uint64_t time_ns = 0;
    machine::FrameBuffer screen;
    std::array<uint8_t, FieldRows * FieldCols> field{};
    uint32_t seed = 0;
    size_t tones_before = 0;  // tone records made before the wait began
  };
  std::vector<Waited> waits;
  int keys_per_wait = 1;
  size_t max_waits = 16;  // a routine that never stops waiting ends the run here

  // The game is waiting when it keeps looking at the keyboard with nothing happening.
  void OnPoll() override {
    machine::Machine& m = machine::TheMachine();
    if (m.Activity() != last_activity_) {
      last_activity_ = m.Activity();
      idle_polls_ = 0;
      return;
    }
    if (++idle_polls_ < IdlePolls) return;
    idle_polls_ = 0;
    if (waits.size() >= max_waits) throw machine::RunStopped{};
    Waited w;
    w.time_ns = m.Now();
    w.screen = m.screen;
    std::copy(std::begin(Minefield), std::end(Minefield), w.field.begin());
    w.seed = RandomSeed;
    w.tones_before = tones.size();
    waits.push_back(w);
    for (int i = 0; i < keys_per_wait; ++i) PressSpace();
  }
  static void PressSpace() {
    machine::TheMachine().keyboard.KeyDown({0x39, false});
    machine::TheMachine().keyboard.KeyUp({0x39, false});
  }

 private:
  static constexpr int IdlePolls = 64;
  uint64_t last_activity_ = ~uint64_t{0};
  int idle_polls_ = 0;
};

// A switched-on machine with every global at zero, the blocks registered and the
// graphics started, the status-bar text style set as the play loop leaves it.
template <class Host = KeyWaitHost>
class EndOfGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PowerOn();
    machine::TheMachine().AttachHost(&host);
    ClearGlobalData();
    for (const EmbeddedBlock* b : {&EgaVgaDriverBlock, &GothicFontBlock, &SansSerifFontBlock, &SmallFontBlock,
                                   &TriplexFontBlock})
      ASSERT_GE(b == &EgaVgaDriverBlock ? RegisterBGIdriver(b->data) : RegisterBGIfont(b->data), 0) << b->name;
    InitGraph(GraphDriver, GraphMode, "");
    ASSERT_EQ(GraphResult(), grOk);
    SetBkColor(Red);
    SetTextStyle(DefaultFont, 0, 2);
  }
  void TearDown() override { machine::TheMachine().AttachHost(nullptr); }
  machine::FrameBuffer& Screen() { return machine::TheMachine().screen; }
  Host host;
};

// Where the reveal draws the bomb of a cell.
inline std::pair<int, int> BombCentre(int small_cells, int row, int col) {
  return small_cells == 0 ? std::pair{56 * col + 18, 56 * row - 5} : std::pair{28 * col + 32, 28 * row + 3};
}

// The generator's next value below n, as the PC services compute it.
inline int NextRandom(uint32_t& seed, uint32_t n) {
  seed = seed * 134775813u + 1u;
  return static_cast<int>((uint64_t{seed} * n) >> 32);
}

}  // namespace endgame
