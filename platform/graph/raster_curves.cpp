// Circles and arcs. Curves are one pixel wide whatever the line thickness; a
// negative radius draws nothing.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/graph/graph.h"
#include "platform/graph/graph_internal.h"
#include "platform/graph/raster_geometry.h"

namespace gfx {
namespace {

// The circle of radius r > 0 is the midpoint circle: in the octant where the
// offset (x, t) has 0 <= t <= x, x is the largest whole number whose midpoint
// x - 1/2 lies strictly inside the circle, (2x - 1)^2 < 4 (r^2 - t^2). The other
// seven octants mirror it. Returns -1 when row t has no pixel in the octant.
Coord OctantX(Coord r, Coord t) {
  const uint64_t ur = static_cast<uint64_t>(r), ut = static_cast<uint64_t>(t);
  const uint64_t d = 4 * (ur * ur - ut * ut);  // < 2^64 for r < 2^31
  if (d == 0) return -1;
  const Coord x = static_cast<Coord>((FloorSqrt(d - 1) + 1) / 2);
  return x >= t ? x : -1;
}

// Whether any pixel of the circle can be on the screen: the screen must reach
// from inside radius r - 1 to outside radius r + 1 around the centre.
bool CircleMeetsScreen(Coord cx, Coord cy, Coord r) {
  const double nx = static_cast<double>(std::clamp(cx, Coord{0}, MaxX) - cx);
  const double ny = static_cast<double>(std::clamp(cy, Coord{0}, MaxY) - cy);
  const double fx = static_cast<double>(std::max(cx, MaxX - cx));
  const double fy = static_cast<double>(std::max(cy, MaxY - cy));
  const double near = std::sqrt(nx * nx + ny * ny);
  const double far = std::sqrt(fx * fx + fy * fy);
  const double rr = static_cast<double>(r);
  return near <= rr + 2 && far >= rr - 2;
}

// Calls visit(dx, dy) for the circle's pixels (offsets from the centre) that may
// be on the screen. Only the octant steps whose free coordinate falls on the
// screen are computed, so a huge circle costs no more than a small one.
// Pixels where two octants meet may be visited twice.
template <class Visit>
void ForEachCirclePixel(Coord cx, Coord cy, Coord r, Visit visit) {
  if (r < 0) return;
  if (r == 0) {
    visit(Coord{0}, Coord{0});
    return;
  }
  if (!CircleMeetsScreen(cx, cy, r)) return;
  for (const Coord sign : {Coord{1}, Coord{-1}}) {
    // t runs along y: rows cy + sign * t on the screen.
    Coord lo = sign > 0 ? -cy : cy - MaxY;
    Coord hi = sign > 0 ? MaxY - cy : cy;
    for (Coord t = std::max<Coord>(lo, 0); t <= std::min(hi, r); ++t) {
      const Coord x = OctantX(r, t);
      if (x < 0) continue;
      visit(x, sign * t);
      visit(-x, sign * t);
    }
    // t runs along x: columns cx + sign * t on the screen.
    lo = sign > 0 ? -cx : cx - MaxX;
    hi = sign > 0 ? MaxX - cx : cx;
    for (Coord t = std::max<Coord>(lo, 0); t <= std::min(hi, r); ++t) {
      const Coord y = OctantX(r, t);
      if (y < 0) continue;
      visit(sign * t, y);
      visit(sign * t, -y);
    }
  }
}

// Angle of the offset (dx, dy) in degrees, 0 east, 90 up (dy < 0), in [0, 360).
// Offsets on the axes and the diagonals, the only ones whose angle is a whole
// number of degrees, get their exact value.
double Degrees(Coord dx, Coord dy) {
  const Coord up = -dy;
  if (up == 0) return dx >= 0 ? 0.0 : 180.0;
  if (dx == 0) return up > 0 ? 90.0 : 270.0;
  if (dx == up) return dx > 0 ? 45.0 : 225.0;
  if (dx == -up) return dx < 0 ? 135.0 : 315.0;
  double a = std::atan2(static_cast<double>(up), static_cast<double>(dx)) * (180.0 / 3.14159265358979323846);
  if (a < 0) a += 360.0;
  return a;
}

// The counter-clockwise sweep from start to end; an end below the start runs
// through 0 degrees.
struct Sweep {
  bool full;
  int start, end;  // both in [0, 360)
  bool Contains(double a) const {
    if (full) return true;
    if (start <= end) return a >= start && a <= end;
    return a >= start || a <= end;
  }
};

Sweep MakeSweep(int start, int end) {
  const auto wrap = [](int a) { return ((a % 360) + 360) % 360; };
  const bool full = static_cast<int64_t>(end) - start >= 360;
  return {full, wrap(start), wrap(end)};
}

}  // namespace
}  // namespace gfx

using gfx::Coord;

void Circle(int x, int y, int radius) {
  const auto c = static_cast<uint8_t>(gfx::Graph().color);
  gfx::ForEachCirclePixel(x, y, radius, [&](Coord dx, Coord dy) { gfx::Plot(x + dx, y + dy, c); });
}

void Arc(int x, int y, int start_angle, int end_angle, int radius) {
  const auto c = static_cast<uint8_t>(gfx::Graph().color);
  const gfx::Sweep sweep = gfx::MakeSweep(start_angle, end_angle);
  gfx::ForEachCirclePixel(x, y, radius, [&](Coord dx, Coord dy) {
    // The centre of a zero radius belongs to every sweep.
    if ((dx == 0 && dy == 0) || sweep.Contains(gfx::Degrees(dx, dy))) gfx::Plot(x + dx, y + dy, c);
  });
}
