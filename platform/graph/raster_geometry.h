// Coordinate helpers shared by the rasteriser's files. Every drawing routine
// works in 64-bit coordinates internally, so that any int the caller passes, and
// any offset added to it, stays exact; only pixels that land on the screen are
// narrowed back to int on their way to gfx::PlotPixel.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/machine/frame_buffer.h"

namespace gfx {

using Coord = int64_t;
__extension__ typedef unsigned __int128 UWide;

// Largest s with s * s <= n, for n below 2^126. A double's root is off by at most a
// few thousand there; one integer Newton step brings it within one, the loops settle it.
inline uint64_t FloorSqrt(UWide n) {
  auto s = static_cast<uint64_t>(std::sqrt(static_cast<double>(n)));
  if (s > 0) s = static_cast<uint64_t>((s + n / s) / 2);
  while (static_cast<UWide>(s) * s > n) --s;
  while (static_cast<UWide>(s + 1) * (s + 1) <= n) ++s;
  return s;
}

constexpr Coord MaxX = machine::ScreenWidth - 1;
constexpr Coord MaxY = machine::ScreenHeight - 1;

// An inclusive rectangle with x1 <= x2 and y1 <= y2.
struct Box {
  Coord x1, y1, x2, y2;
  Coord Width() const { return x2 - x1 + 1; }
  Coord Height() const { return y2 - y1 + 1; }
};

// The rectangle spanned by two corners given in either order, both included.
// This is the one place where the caller's corner convention is interpreted.
inline Box Corners(Coord xa, Coord ya, Coord xb, Coord yb) {
  return {std::min(xa, xb), std::min(ya, yb), std::max(xa, xb), std::max(ya, yb)};
}

// Narrows a box to the screen. False when nothing of it is on the screen.
inline bool ClipToScreen(Box& box) {
  box.x1 = std::max<Coord>(box.x1, 0);
  box.y1 = std::max<Coord>(box.y1, 0);
  box.x2 = std::min(box.x2, MaxX);
  box.y2 = std::min(box.y2, MaxY);
  return box.x1 <= box.x2 && box.y1 <= box.y2;
}

inline bool OnScreen(Coord x, Coord y) { return x >= 0 && y >= 0 && x <= MaxX && y <= MaxY; }

// Plots a pixel given in 64-bit coordinates; off-screen pixels are dropped.
void Plot(Coord x, Coord y, uint8_t color);

// Plots the pixels x1..x2 of row y, clipped: PlotPixel's write for a whole run, with
// the screen looked up once.
void PlotRow(Coord y, Coord x1, Coord x2, uint8_t color);

// The color a fill paints with under the current fill style.
uint8_t FillIndex();

// A line in the current thickness, both ends included.
void StyledLine(Coord x1, Coord y1, Coord x2, Coord y2, uint8_t color);

}  // namespace gfx
