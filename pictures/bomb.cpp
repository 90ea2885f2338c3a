// The spark and the bomb, drawn straight onto the screen at the current board scale.
#include "pictures/bomb.h"

#include "game/state.h"
#include "pictures/tank.h"
#include "platform/graph/graph.h"

// An eight-pointed star filled in color: a core square reaching half_side from (x, y)
// each way, two points on each of its sides, every stroke of the outline half_side long.
// The fill stops at any pixel of that color already inside the outline; with half_side 0
// the outline is the single pixel (x, y) and the fill, seeded on it, paints nothing.
void DrawSpark(int16_t x, int16_t y, int16_t half_side, int16_t color) {
  const int16_t s = half_side;
  MoveTo(x - s, y);
  SetColor(color);
  LineRel(-s, -s);
  LineRel(s, 0);
  LineRel(0, -s);
  LineRel(s, s);
  LineRel(s, -s);
  LineRel(0, s);
  LineRel(s, 0);
  LineRel(-s, s);
  LineRel(s, s);
  LineRel(-s, 0);
  LineRel(0, s);
  LineRel(-s, -s);
  LineRel(-s, s);
  LineRel(0, -s);
  LineRel(-s, 0);
  LineRel(s, -s);
  SetFillStyle(SolidFill, color);
  FloodFill(x, y, color);
}

// A dark-grey ball centred on (x, y) with a white highlight, a three-colored fuse
// bending over to the right and a yellow-in-light-red spark at its end. Leaves yellow
// as the color and the solid fill, which the victory's closing messages rely on.
void DrawBomb(int16_t x, int16_t y) {
  SetColor(DarkGray);
  Circle(x, y, Scale(75));
  SetFillStyle(SolidFill, DarkGray);
  FloodFill(x, y, DarkGray);

  SetColor(White);
  SetFillStyle(SolidFill, White);
  Circle(x - Scale(30), y - Scale(30), Scale(20));
  FloodFill(x - Scale(30), y - Scale(30), White);

  // With small cells the light-grey and dark-grey arcs share a centre, so only the dark one shows.
  Arc(x + Scale(45), y - Scale(75), 90, 180, Scale(50));
  SetColor(LightGray);
  Arc(x + Scale(50), y - Scale(75), 90, 180, Scale(50));
  SetColor(DarkGray);
  Arc(x + Scale(55), y - Scale(75), 90, 180, Scale(50));

  const int16_t sx = static_cast<int16_t>(x + Scale(75));
  const int16_t sy = static_cast<int16_t>(y - Scale(125));
  DrawSpark(sx, sy, Scale(15), LightRed);
  DrawSpark(sx, sy, Scale(5), Yellow);
}

void DrawBombInCell(int row, int col) {
  const ScreenPoint centre = BombCentreInCell(SmallCells, row, col);
  DrawBomb(static_cast<int16_t>(centre.x), static_cast<int16_t>(centre.y));
}
