// Board-scaled drawing and the tank sprite.
#pragma once

#include <cstdint>

// A design value in pixels at the current board scale: v / 5 or v / 10, toward zero.
int16_t Scale(int16_t v);
// The tank body (tracks, hull, grille) at TankX, TankY.
void DrawTank();
void BuildTankSprites();
// Puts the tank image of the current board size at TankX, TankY with put operation op.
void PutTank(int op);
