// Placeholder.
#include "pictures/tank.h"
#include "game/state.h"
int16_t Scale(int16_t v) { return static_cast<int16_t>(SmallCells == 0 ? v / 5 : v / 10); }
void DrawTank() {}
void BuildTankSprites() {}
void PutTank(int) {}
