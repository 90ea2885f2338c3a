// In-process runs of the play loop on the scripted host: the machine as start-up
// leaves it, a field laid by NewField (and, if the test says so, replaced by a
// hand-laid one), then PlayLoop under a key script until the program ends or the
// time limit stops it. Snapshots of the screen and the game state are taken at
// given times.
//
//   play_test::PlaySetup setup;
//   setup.bombs = {{6, 10}};
//   setup.keys = "100 tap Up\n";
//   setup.snapshots = {600};
//   play_test::PlayResult r = play_test::RunPlay(setup);
//   EXPECT_EQ(r.snaps[0].tank_row, 7);
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "game/new_field.h"
#include "game/play_loop.h"
#include "game/state.h"
#include "pictures/tank.h"
#include "platform/graph/bgi_blocks.h"
#include "platform/graph/graph.h"
#include "platform/host_common/program_runner.h"
#include "platform/host_scripted/key_script.h"
#include "platform/host_scripted/scripted_host.h"
#include "platform/machine/machine.h"
#include "platform/pc/pc.h"
#include "sound/tone_driver.h"
#include "tests/support/expected_field.h"
#include "tests/support/field_setup.h"

namespace play_test {

struct Snap {
  uint64_t ms = 0;
  machine::FrameBuffer screen;
  std::array<uint8_t, FieldRows * FieldCols> field{};
  int tank_row = 0, tank_col = 0, tank_x = 0, tank_y = 0;
  int bombs_near = 0, prev_bombs_near = 0;
  // The count of the last pass that got as far as counting: a snapshot may fall
  // between a pass's reset of BombsNear and its counting.
  int Counted() const { return bombs_near == 0 ? prev_bombs_near : bombs_near; }
  uint8_t CellAt(int row, int col) const { return field[static_cast<size_t>(row * FieldCols + col)]; }
  int At(int x, int y) const { return screen.At(x, y); }
  // Pixels of color index c within the rectangle, corners included.
  int Count(int c, int x1, int y1, int x2, int y2) const {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) n += screen.At(x, y) == c;
    return n;
  }
};

struct PlaySetup {
  uint8_t small_cells = 0;
  char zone_mode = 'N';
  machine::TimeOfDay clock{};
  // Replace NewField's bombs with these (the start cell stays marked); without it
  // the field NewField laid is played.
  bool hand_laid = true;
  std::vector<std::pair<int, int>> bombs;
  // Put the tank on this cell instead of the start cell.
  std::optional<std::pair<int, int>> tank;
  std::string keys;
  std::vector<uint64_t> snapshots;  // ms
  uint64_t until_ms = 3000;
};

struct PlayResult {
  std::vector<Snap> snaps;
  std::vector<scripted::ToneRecord> tones;
  std::optional<int> exit_code;  // set when the program ended
  machine::FrameBuffer last_screen;
  uint64_t field_ready_ns = 0;  // machine time when PlayLoop began
};

// The pixel position of the tank on a cell.
inline Snap TakeSnap(uint64_t ms) {
  Snap s;
  s.ms = ms;
  s.screen = machine::TheMachine().screen;
  std::copy(std::begin(Minefield), std::end(Minefield), s.field.begin());
  s.tank_row = TankRow;
  s.tank_col = TankCol;
  s.tank_x = TankX;
  s.tank_y = TankY;
  s.bombs_near = BombsNear;
  s.prev_bombs_near = PrevBombsNear;
  return s;
}

inline PlayResult RunPlay(const PlaySetup& setup) {
  PlayResult result;
  machine::Machine& m = machine::TheMachine();
  scripted::ScriptedHost::Options options;
  options.clock = setup.clock;
  options.keys = scripted::ParseKeyScript(setup.keys);
  options.until_ns = setup.until_ms * scripted::NsPerMs;
  scripted::ScriptedHost host(m, std::move(options));
  for (uint64_t ms : setup.snapshots)
    host.AddCapture(ms * scripted::NsPerMs, [&result, ms] { result.snaps.push_back(TakeSnap(ms)); });
  // What start-up does before the first field, the intro left out.
  auto play = [&] {
    ClearGlobalData();
    test::StartFieldWithoutIntro(setup.small_cells, setup.zone_mode);
    if (setup.hand_laid) test::LayBombs(setup.bombs);
    if (setup.tank) test::PutTankOn(*setup.tank);
    result.field_ready_ns = m.Now();
    EXPECT_LT(result.field_ready_ns, 50 * scripted::NsPerMs) << "the key script's times assume an early start";
    PlayLoop();
  };
  const host::RunEnd end = host::RunProgram({ClearGlobalData, play}, host);
  if (end.exited) result.exit_code = end.exit_code;
  result.tones = host.Tones();
  result.last_screen = m.screen;
  return result;
}

// Tone starts recorded at or after from_ms.
inline int TonesOn(const PlayResult& r, double from_ms = 0) {
  int n = 0;
  for (const scripted::ToneRecord& t : r.tones) n += t.on && static_cast<double>(t.time_ns) >= from_ms * 1e6;
  return n;
}

}  // namespace play_test
