// The spark and bomb pictures, drawn straight onto the screen.
#pragma once

#include <cstdint>

void DrawSpark(int16_t x, int16_t y, int16_t s, int16_t c);
void DrawBomb(int16_t x, int16_t y);
