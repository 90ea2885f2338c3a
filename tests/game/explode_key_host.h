// In-process runs of the end-of-game routines: a host that answers each key wait
// with a key press and keeps what the screen, the field and the generator held when
// the game began to wait.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "game/state.h"
#include "platform/graph/bgi_blocks.h"
#include "platform/graph/graph.h"
#include "platform/host_common/program_runner.h"
#include "platform/host_scripted/scripted_host.h"
#include "platform/machine/machine.h"
#include "platform/pc/pc.h"

namespace endgame {

// Answers every key wait with a press of Space (or several), noting what the game
// had drawn and laid when it began to wait.
class KeyWaitHost : public scripted::ScriptedHost, public scripted::Player {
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

  KeyWaitHost() : ScriptedHost(machine::TheMachine(), WithPlayer(this)) {}

  void OnIdle(ScriptedHost&) override {
    machine::Machine& m = machine::TheMachine();
    if (waits.size() >= max_waits) throw machine::RunStopped{};
    Waited w;
    w.time_ns = m.Now();
    w.screen = m.screen;
    std::copy(std::begin(Minefield), std::end(Minefield), w.field.begin());
    w.seed = RandomSeed;
    w.tones_before = Tones().size();
    waits.push_back(w);
    for (int i = 0; i < keys_per_wait; ++i) PressSpace();
  }
  static void PressSpace() {
    machine::TheMachine().keyboard.KeyDown({0x39, false});
    machine::TheMachine().keyboard.KeyUp({0x39, false});
  }

 private:
  static Options WithPlayer(Player* player) {
    Options o;
    o.player = player;
    return o;
  }
};

// A switched-on machine with every global at zero, the blocks registered and the
// graphics started, the status-bar text style set as the play loop leaves it.
template <class Host = KeyWaitHost>
class EndOfGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_.emplace(::host::Program{ClearGlobalData, nullptr}, host);
    for (const EmbeddedBlock* b :
         {&EgaVgaDriverBlock, &GothicFontBlock, &SansSerifFontBlock, &SmallFontBlock, &TriplexFontBlock})
      ASSERT_GE(b == &EgaVgaDriverBlock ? RegisterBGIdriver(b->data) : RegisterBGIfont(b->data), 0) << b->name;
    InitGraph(GraphDriver, GraphMode, "");
    ASSERT_EQ(GraphResult(), grOk);
    SetBkColor(Red);
    SetTextStyle(DefaultFont, 0, 2);
  }
  void TearDown() override { session_.reset(); }
  machine::FrameBuffer& Screen() { return machine::TheMachine().screen; }
  Host host;

 private:
  std::optional<::host::Session> session_;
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
