// The face of the skill selection: a yellow head with blue-rimmed eyes and a
// two-pixel nose, and the four expressions drawn on top of it. Each picture is a
// fixed order of operations: later fills stop at colors drawn before them.
#include "pictures/faces.h"

#include "platform/graph/graph.h"

// The bare face. Entered with solid lines of thickness 1; leaves blue as the color,
// thickness 3, the pen that levels 1 and 4 draw their brows with, and the light-blue fill.
void DrawFace() {
  SetColor(Yellow);
  Circle(320, 240, 50);
  SetFillStyle(SolidFill, Yellow);
  FloodFill(320, 240, Yellow);

  SetColor(Blue);
  Circle(295, 220, 5);
  Circle(345, 220, 5);
  SetLineStyle(0, 0, 3);
  SetFillStyle(SolidFill, LightBlue);
  FloodFill(295, 220, Blue);
  FloodFill(345, 220, Blue);

  PutPixel(315, 240, DarkGray);
  PutPixel(325, 240, DarkGray);
}

// Brows rising towards the middle and a small round open mouth.
void DrawFaceLevel1() {
  Line(285, 220, 300, 205);
  Line(355, 220, 340, 205);
  SetLineStyle(0, 0, 1);
  Circle(320, 265, 10);
  SetFillStyle(SolidFill, LightRed);
  FloodFill(320, 265, Blue);
  SetLineStyle(0, 0, 1);
}

namespace {

// The head, eye color and brow pen of DrawFace again; on a fresh face no pixel changes.
void RestoreFaceAndPen() {
  SetFillStyle(SolidFill, Yellow);
  FloodFill(320, 240, Yellow);
  SetColor(Blue);
  SetLineStyle(0, 0, 3);
  SetFillStyle(SolidFill, LightBlue);
  FloodFill(295, 220, Blue);
  FloodFill(345, 220, Blue);
}

}  // namespace

// Level brows high above the eyes and a straight mouth.
void DrawFaceLevel2() {
  RestoreFaceAndPen();
  Line(285, 210, 305, 210);
  Line(355, 210, 335, 210);
  SetColor(LightRed);
  Line(295, 265, 345, 265);
  SetLineStyle(0, 0, 1);
}

// Level brows lying on the eyes and a mouth rising to the right.
void DrawFaceLevel3() {
  RestoreFaceAndPen();
  Line(285, 215, 305, 215);
  Line(355, 215, 335, 215);
  SetColor(LightRed);
  Line(295, 265, 345, 255);
  SetLineStyle(0, 0, 1);
}

// Red eyes, brows falling towards the middle and a white grin with teeth.
void DrawFaceLevel4() {
  SetFillStyle(SolidFill, LightRed);
  FloodFill(295, 220, Blue);
  FloodFill(345, 220, Blue);
  Line(305, 220, 290, 205);
  Line(335, 220, 350, 205);
  SetFillStyle(SolidFill, White);
  SetLineStyle(0, 0, 1);
  FillEllipse(320, 265, 25, 10);
  Line(295, 265, 345, 265);
  Line(305, 258, 305, 273);
  Line(315, 255, 315, 275);
  Line(325, 255, 325, 275);
  Line(335, 258, 335, 273);
}
