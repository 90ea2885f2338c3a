// Lays a fresh minefield at the current level and draws the board, its shadow and
// the empty status bar. The tank itself is drawn by the play loop.
#include "game/new_field.h"

#include <cstring>

#include "game/state.h"
#include "game/status_bar.h"
#include "platform/graph/graph.h"
#include "platform/pc/pc.h"

void NewField() {
  const bool large = SmallCells == 0;

  // A fresh graphics screen with the library's defaults; the tank images stay valid.
  InitGraph(GraphDriver, GraphMode, "");
  ClearViewPort();

  // The exit label, inside the exit cell.
  SetColor(Yellow);
  if (large) {
    SetTextStyle(DefaultFont, 0, 1);
    OutTextXY(51, 39, " EXIT");
  } else {
    SetTextStyle(SmallFont, 0, 0);
    OutTextXY(49, 22, "EXIT");
  }

  // A new layout every field, whatever was drawn from the generator before.
  SeedRandomFromClock();

  TankRow = large ? 7 : 14;
  TankCol = large ? 10 : 20;

  // The whole grid, border and the cells beyond it included.
  std::memset(Minefield, CellEmpty, sizeof Minefield);
  Cell(TankRow, TankCol) = CellVisited;

  // A column drawn twice in a row gives one bomb; a draw in the last row may
  // land on the start cell, which the play loop marks again before it counts.
  const int draws = large ? 2 : 5;
  const auto cols = static_cast<uint16_t>(BoardCols());
  for (int row = 1; row <= BoardRows(); ++row) {
    for (int i = 0; i < draws; ++i) Cell(row, RandomBelow(cols) + 1) = CellBomb;
  }

  // The bomb-free zone at the exit.
  if (ZoneMode == 'N') {
    for (int col = 1; col <= BoardCols(); ++col) Cell(1, col) = CellEmpty;
  } else {
    Cell(1, 1) = CellEmpty;
    Cell(2, 1) = CellEmpty;
    Cell(1, 2) = CellEmpty;
    Cell(2, 2) = CellEmpty;
  }

  // The first move up or left from the start is always safe.
  Cell(TankRow - 1, TankCol) = CellEmpty;
  Cell(TankRow, TankCol - 1) = CellEmpty;
  Cell(TankRow - 1, TankCol - 1) = CellEmpty;

  SetBkColor(Red);

  // The grid in thick light red: horizontal lines top to bottom, then vertical
  // lines left to right.
  SetColor(LightRed);
  SetLineStyle(0, 0, 3);
  if (large) {
    for (int i = 0; i <= 7; ++i) Line(46, 14 + 56 * i, 606, 14 + 56 * i);
    for (int i = 1; i <= 11; ++i) Line(56 * i - 10, 14, 56 * i - 10, 407);
  } else {
    for (int i = 0; i <= 14; ++i) Line(46, 14 + 28 * i, 606, 14 + 28 * i);
    for (int i = 2; i <= 22; ++i) Line(28 * i - 10, 14, 28 * i - 10, 407);
    Line(45, 14, 45, 407);
  }

  // Everything outside the grid's outer lines becomes light blue.
  SetFillStyle(SolidFill, LightBlue);
  FloodFill(639, 479, LightRed);

  // The board's shadow along its bottom and right edges.
  SetFillStyle(SolidFill, Blue);
  Bar(80, 408, 618, 418);
  Bar(608, 35, 618, 410);

  SetLineStyle(0, 0, 1);

  DrawEmptyStatusBar();

  SetColor(Yellow);

  TankX = large ? 550 : 576;
  TankY = large ? 350 : 377;
}
