// The graphics library's one global state and its pixel writes,
// shared by the rasteriser and the text renderer.
#pragma once

#include <cstdint>

namespace gfx {

struct TextStyle {
  int font = 0;       // 0 bitmap 8x8, 1 Triplex, 2 Small, 3 SansSerif, 4 Gothic
  int direction = 0;  // 0 horizontal
  int size = 1;
};

struct State {
  int color = 15;
  int fill_pattern = 1;  // 0 paints index 0, 1 solid
  int fill_color = 15;
  int thickness = 1;  // 1 or 3
  int cp_x = 0, cp_y = 0;
  TextStyle text;
  int result = 0;  // code for GraphResult
};

State& Graph();

// Writes one pixel (clipped to the screen). Every drawing operation ends here, or
// for a run of one row in PlotRow (raster_geometry.h), which makes the same write.
void PlotPixel(int x, int y, uint8_t color);
// A one-pixel line from (x1, y1) to (x2, y2), both ends included, clipped. Its
// coordinates are 64-bit, so that ends offset from any int stay exact.
void ThinLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint8_t color);

// Back to the state before the program starts: defaults, nothing registered.
void ResetGraphicsLibrary();
// Forgets the registered drivers and fonts (part of ResetGraphicsLibrary).
void ResetRegistrations();

}  // namespace gfx
