// The spark and bomb pictures, drawn straight onto the screen.
#pragma once

#include <cstdint>

// An eight-pointed star around (x, y) in color; half_side is half the side of its core square.
void DrawSpark(int16_t x, int16_t y, int16_t half_side, int16_t color);
void DrawBomb(int16_t x, int16_t y);

struct ScreenPoint {
  int x, y;
};
// The centre of the bomb's ball in cell (row, col): 56-pixel cells when small_cells
// is 0, 28-pixel ones when it is 1.
constexpr ScreenPoint BombCentreInCell(int small_cells, int row, int col) {
  return small_cells == 0 ? ScreenPoint{56 * col + 18, 56 * row - 5} : ScreenPoint{28 * col + 32, 28 * row + 3};
}
// The bomb of cell (row, col) on the current board.
void DrawBombInCell(int row, int col);
