// Placeholder.
#include "pictures/bomb.h"
void DrawSpark(int16_t, int16_t, int16_t, int16_t) {}
void DrawBomb(int16_t, int16_t) {}
