/*
 * Paints the message strip and its shadow as filled bars.
 */
#include "game/status_bar.h"

#include "platform/graph/graph.h"

void ClearStatusBar() {
  SetFillStyle(SolidFill, Magenta);
  Bar(StatusBar.x1, StatusBar.y1, StatusBar.x2, StatusBar.y2);
}

void DrawEmptyStatusBar() {
  ClearStatusBar();
  SetFillStyle(SolidFill, Blue);
  // The shadow starts one pixel outside the bar, at row 461 and column 621, so clearing the bar
  // leaves it intact.
  Bar(StatusBar.x1 + 7, StatusBar.y2 + 1, StatusBar.x2 + 10, StatusBar.y2 + 10);
  Bar(StatusBar.x2 + 1, StatusBar.y1 + 10, StatusBar.x2 + 10, StatusBar.y2 + 10);
}
