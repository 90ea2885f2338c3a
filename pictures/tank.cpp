// Board-scaled drawing and the tank sprite. The tank is drawn once per board size
// at start-up in design values (5 to a pixel with large cells, 10 with small ones)
// and captured as an image; from then on it is only ever put.
#include "pictures/tank.h"

#include "game/state.h"
#include "platform/graph/graph.h"
#include "platform/pc/pc.h"

int16_t Scale(int16_t v) {
  // Integer division truncates toward zero: Scale(-5) is 0 with small cells.
  return static_cast<int16_t>(SmallCells == 0 ? v / 5 : v / 10);
}

namespace {

// The screen column and row of design point (x, y), the design's origin at TankX, TankY.
int ScreenX(int16_t x) { return TankX + Scale(x); }
int ScreenY(int16_t y) { return TankY + Scale(y); }

void MoveToDesign(int16_t x, int16_t y) { MoveTo(ScreenX(x), ScreenY(y)); }
// A line from the current position by the design offset (dx, dy).
void LineBy(int16_t dx, int16_t dy) { LineRel(Scale(dx), Scale(dy)); }
// A line from design point (x, y) by the design offset (dx, dy).
void LineFrom(int16_t x, int16_t y, int16_t dx, int16_t dy) {
  MoveToDesign(x, y);
  LineBy(dx, dy);
}
void BarDesign(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  Bar(ScreenX(x1), ScreenY(y1), ScreenX(x2), ScreenY(y2));
}
void RectangleDesign(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  Rectangle(ScreenX(x1), ScreenY(y1), ScreenX(x2), ScreenY(y2));
}

// The captured square of each board size: one pixel more than the cell pitch each way.
struct SpritePass {
  uint8_t small_cells;
  int16_t tank_x, tank_y;
  int x1, y1, x2, y2;
  void** image;
};

}  // namespace

void DrawTank() {
  // The four track ends.
  SetFillStyle(SolidFill, Green);
  BarDesign(0, 0, 40, 40);
  BarDesign(160, 0, 200, 40);
  BarDesign(0, 160, 40, 200);
  BarDesign(160, 160, 200, 200);

  // The hull's front and rear edges and the tracks' outer edges.
  SetColor(Green);
  LineFrom(40, 20, 120, 0);
  LineFrom(40, 180, 120, 0);
  LineFrom(0, 40, 0, 120);
  LineFrom(200, 40, 0, 120);

  // The cross-shaped body: hull and the track sides between the ends.
  SetFillStyle(SolidFill, LightGreen);
  FloodFill(ScreenX(50), ScreenY(50), Green);

  // The tracks' inner edges.
  SetColor(Green);
  LineFrom(40, 40, 0, 120);
  LineFrom(160, 40, 0, 120);

  // The engine grille: lines on even screen columns and rows, so the odd-odd
  // pixels keep the hull's light green.
  SetColor(DarkGray);
  for (int x = ScreenX(50); x <= ScreenX(150); ++x) {
    if (x % 2 == 0) {
      MoveTo(x, ScreenY(150));
      LineRel(0, Scale(25));
    }
  }
  for (int y = ScreenY(150); y <= ScreenY(175); ++y) {
    if (y % 2 == 0) {
      MoveTo(ScreenX(50), y);
      LineRel(Scale(100), 0);
    }
  }
}

void BuildTankSprites() {
  SetBkColor(Red);
  // Small first, so that the large picture is what stays on the screen.
  const SpritePass passes[] = {
      {1, 580, 383, 576, 376, 604, 404, &SmallTankImage},
      {0, 550, 350, 542, 336, 598, 392, &LargeTankImage},
  };
  for (const SpritePass& p : passes) {
    SmallCells = p.small_cells;
    ClearViewPort();
    TankX = p.tank_x;
    TankY = p.tank_y;

    // The light-red square the image is captured with; it becomes the margin.
    SetFillStyle(SolidFill, LightRed);
    Bar(p.x1, p.y1, p.x2, p.y2);

    DrawTank();

    // Barrel outline, widening at the tip.
    SetColor(DarkGray);
    LineFrom(96, 40, 10, 0);
    LineFrom(96, 40, 0, -90);
    LineBy(-5, -10);
    LineBy(20, 0);
    LineBy(-5, 10);
    LineBy(0, 90);

    SetFillStyle(SolidFill, Cyan);
    FloodFill(ScreenX(100), ScreenY(25), DarkGray);

    // The grille's frame.
    SetColor(DarkGray);
    RectangleDesign(50, 150, 150, 175);

    // The turret: rounded lower half, flat top.
    SetColor(DarkGray);
    Arc(ScreenX(100), ScreenY(100), 180, 0, Scale(40));
    LineFrom(60, 100, 0, -20);
    LineBy(20, -40);
    LineBy(40, 0);
    LineBy(20, 40);
    LineBy(0, 20);

    SetFillStyle(SolidFill, LightGray);
    FloodFill(ScreenX(100), ScreenY(100), DarkGray);

    // The light on the turret's left and top.
    SetColor(White);
    LineFrom(60, 100, 0, -20);
    LineBy(20, -40);
    LineBy(40, 0);

    // The barrel lit light cyan on the left, shaded light blue on the right.
    SetColor(LightCyan);
    LineFrom(96, 40, 10, 0);
    LineFrom(96, 40, 0, -90);
    LineBy(-5, -10);
    LineBy(10, 0);
    SetColor(LightBlue);
    LineBy(10, 0);
    LineBy(-5, 10);
    LineBy(0, 90);

    // The hatch: green with a light-green rim.
    SetColor(LightGreen);
    SetFillStyle(SolidFill, Green);
    Circle(ScreenX(100), ScreenY(100), Scale(20));
    FloodFill(ScreenX(100), ScreenY(100), LightGreen);

    // A small green block below the hatch's centre, rimmed in the same light green.
    BarDesign(95, 110, 105, 130);
    RectangleDesign(95, 110, 105, 130);

    uint16_t size = ImageSize(p.x1, p.y1, p.x2, p.y2);
    void* image = AllocBlock(size);
    GetImage(p.x1, p.y1, p.x2, p.y2, image);
    *p.image = image;
  }
}

void PutTank(int op) {
  if (SmallCells == 0) {
    PutImage(TankX, TankY, LargeTankImage, op);
  } else if (SmallCells == 1) {
    PutImage(TankX, TankY, SmallTankImage, op);
  }
}
