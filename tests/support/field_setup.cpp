/*
 * Puts the game's own globals into a known state for a test: the full start comes first, since it
 * lays a new field, and bombs and tank can then be overwritten by hand.
 */
#include "tests/support/field_setup.h"

#include <cstring>

#include "game/new_field.h"
#include "game/state.h"
#include "pictures/tank.h"
#include "platform/graph/bgi_blocks.h"
#include "platform/graph/graph.h"
#include "platform/pc/pc.h"
#include "sound/tone_driver.h"
#include "tests/support/expected_field.h"

namespace test {

void StartFieldWithoutIntro(uint8_t small_cells, char zone_mode) {
  StartConsole();
  SoundInit();
  // The driver and the fonts are registered before InitGraph so that they come from memory, not
  // from files.
  RegisterBGIdriver(EgaVgaDriverBlock.data);
  for (const EmbeddedBlock* b : {&GothicFontBlock, &SansSerifFontBlock, &SmallFontBlock, &TriplexFontBlock})
    RegisterBGIfont(b->data);
  InitGraph(GraphDriver, GraphMode, "");
  BuildTankSprites();
  SetBkColor(Red);
  SmallCells = small_cells;
  ZoneMode = zone_mode;
  NewField();
}

void LayBombs(const std::vector<std::pair<int, int>>& bombs) {
  std::memset(Minefield, CellEmpty, sizeof Minefield);
  for (auto [r, c] : bombs) Cell(r, c) = CellBomb;
}

void PutTankOn(std::pair<int, int> cell) {
  TankRow = static_cast<int16_t>(cell.first);
  TankCol = static_cast<int16_t>(cell.second);
  // The pixels depend on SmallCells: with small cells, row 14, column 20 gives x 576 and y 377.
  const auto [x, y] = TankPixels(SmallCells, cell.first, cell.second);
  TankX = static_cast<int16_t>(x);
  TankY = static_cast<int16_t>(y);
}

}  // namespace test
