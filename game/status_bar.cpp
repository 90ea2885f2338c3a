#include "game/status_bar.h"

#include "platform/graph.h"

void DrawEmptyStatusBar() {
  SetFillStyle(SolidFill, 5);
  Bar(9, 430, 620, 460);
  SetFillStyle(SolidFill, 1);
  Bar(16, 461, 630, 470);
  Bar(621, 440, 630, 470);
}
