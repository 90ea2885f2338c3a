// Filled ellipses: the midpoint ellipse as the outline, in the drawing color, and
// the pixels inside it in the fill style. A negative radius draws nothing.
//
// The midpoint ellipse walks the first quadrant from its top pixel (0, ry). While
// the outline is flatter than 45 degrees (ry^2 x < rx^2 y at the pixel reached) it
// steps x and keeps y when the midpoint (x, y - 1/2) lies strictly inside the
// ellipse, else steps y down. Then, row by row down to y = 0, it steps x out when the
// midpoint (x + 1/2, y) lies inside or on the ellipse. Each step moves the other
// coordinate by one at most, so where the ellipse turns faster (just past the change
// of direction, and at the tips of a thin ellipse) the walk lags behind the midpoint
// test. The pixels of that walk are computed here in closed form, row by row, so a
// huge ellipse costs no more than a small one; with equal radii they are Circle's.
#include <algorithm>
#include <cstdint>

#include "platform/graph/graph.h"
#include "platform/graph/graph_internal.h"
#include "platform/graph/raster_geometry.h"

namespace gfx {
namespace {

class MidpointEllipse {
 public:
  // 1 <= rx, ry < 2^31.
  MidpointEllipse(Coord rx, Coord ry)
      : rx_(rx), ry_(ry), rx2_(static_cast<UWide>(rx) * rx), ry2_(static_cast<UWide>(ry) * ry) {
    // Up to the column where the ellipse is at 45 degrees, rx^2 / sqrt(rx^2 + ry^2),
    // the test moves y by one at most and the walk follows it; past it (or past the
    // last column the test gives a row), the walk runs down the diagonal from its
    // highest x + y.
    const Coord turn = static_cast<Coord>(FloorSqrt(rx2_ * rx2_ / (rx2_ + ry2_)));
    const Coord last = static_cast<Coord>(FloorSqrt((4 * ry2_ * rx2_ - rx2_ - 1) / (4 * ry2_)));
    followed_ = std::min(turn, last);
    diagonal_ = TestedRow(followed_) + followed_;
    if (followed_ + 1 <= last) diagonal_ = std::max(diagonal_, TestedRow(followed_ + 1) + followed_ + 1);

    // The flat part ends at the first pixel where the outline is 45 degrees or steeper.
    Coord lo = 0, hi = rx;
    while (lo < hi) {
      const Coord mid = lo + (hi - lo) / 2;
      const Coord row = WalkRow(mid);
      if (row <= 0 || ry2_ * static_cast<UWide>(mid) >= rx2_ * static_cast<UWide>(row))
        hi = mid;
      else
        lo = mid + 1;
    }
    corner_x_ = lo;
    corner_y_ = WalkRow(lo);

    // In the steep part x stays at corner_x_ until the test reaches it, at
    // caught_row_, and from there follows the test, one column per row at most.
    Coord below = -1, above = corner_y_ - 1;
    while (below < above) {
      const Coord mid = below + (above - below + 1) / 2;
      if (TestedColumn(mid) >= corner_x_)
        below = mid;
      else
        above = mid - 1;
    }
    caught_row_ = below;
    if (caught_row_ >= 0) caught_x_ = std::min(TestedColumn(caught_row_), corner_x_ + 1);
  }

  // The outline's farthest offset from the centre in row k >= 0 from the centre; -1
  // above the top.
  Coord Reach(Coord k) const {
    if (k > ry_) return -1;
    if (k == corner_y_) return corner_x_;
    if (k > corner_y_) {
      // The last column of the flat part whose row is k or higher.
      if (diagonal_ - k > followed_) return std::min(corner_x_, diagonal_ - k);
      return std::min({corner_x_, followed_, TestedReach(k)});
    }
    if (k > caught_row_) return corner_x_;
    return std::min(TestedColumn(k), caught_x_ + caught_row_ - k);
  }

 private:
  // The row the flat part's test alone gives column x: the largest y whose
  // midpoint y - 1/2 is inside, rx^2 (2y - 1)^2 < 4 ry^2 (rx^2 - x^2); 0 when none.
  Coord TestedRow(Coord x) const {
    const UWide d = 4 * ry2_ * (rx2_ - static_cast<UWide>(x) * static_cast<UWide>(x));
    if (d <= rx2_) return 0;
    return static_cast<Coord>((FloorSqrt((d - 1) / rx2_) + 1) / 2);
  }
  // The row the walk puts column x of the flat part in.
  Coord WalkRow(Coord x) const { return x <= followed_ ? TestedRow(x) : diagonal_ - x; }
  // The last column whose tested row is k or higher (1 <= k <= ry):
  // 4 ry^2 x^2 < 4 ry^2 rx^2 - rx^2 (2k - 1)^2.
  Coord TestedReach(Coord k) const {
    const UWide odd = static_cast<UWide>(2 * k - 1);
    const UWide f = 4 * ry2_ * rx2_ - rx2_ * odd * odd;
    return static_cast<Coord>(FloorSqrt((f - 1) / (4 * ry2_)));
  }
  // The column the steep part's test alone gives row y: the largest x whose midpoint
  // x - 1/2 is inside or on, ry^2 (2x - 1)^2 <= 4 rx^2 (ry^2 - y^2); -1 when none.
  Coord TestedColumn(Coord y) const {
    const UWide e = 4 * rx2_ * (ry2_ - static_cast<UWide>(y) * static_cast<UWide>(y));
    if (e < ry2_) return -1;
    return static_cast<Coord>((FloorSqrt(e / ry2_) + 1) / 2);
  }

  Coord rx_, ry_;
  UWide rx2_, ry2_;
  Coord followed_ = 0;                 // the last column where the flat part follows its test
  Coord diagonal_ = 0;                 // x + y along the diagonal the flat part runs down after it
  Coord corner_x_ = 0, corner_y_ = 0;  // the last pixel of the flat part
  Coord caught_row_ = -1;              // the highest row where the steep part's test reaches corner_x_
  Coord caught_x_ = 0;                 // the walk's column in that row
};

}  // namespace
}  // namespace gfx

using gfx::Coord;

// Row by row from the outline's reach: in row k the outline runs from just past the
// next row's reach out to its own, so neighbouring rows touch and a fill inside
// cannot leak; the pixels within are the interior. With a zero y radius the ellipse
// is its horizontal diameter, with a zero x radius its vertical one.
void FillEllipse(int x, int y, int x_radius, int y_radius) {
  if (x_radius < 0 || y_radius < 0) return;
  const Coord cx = x, cy = y, rx = x_radius, ry = y_radius;
  const gfx::MidpointEllipse ellipse(std::max<Coord>(rx, 1), std::max<Coord>(ry, 1));
  const auto reach = [&](Coord k) -> Coord {
    if (k > ry) return -1;
    if (rx == 0 || ry == 0) return rx;
    return ellipse.Reach(k);
  };
  const auto outline = static_cast<uint8_t>(gfx::Graph().color);
  const uint8_t fill = gfx::FillIndex();
  const Coord y_first = std::max<Coord>(cy - ry, 0);
  const Coord y_last = std::min(cy + ry, gfx::MaxY);
  for (Coord sy = y_first; sy <= y_last; ++sy) {
    const Coord k = sy > cy ? sy - cy : cy - sy;
    const Coord outer = reach(k);
    const Coord inner = std::min(reach(k + 1) + 1, outer);  // first outline offset
    // Interior: offsets -(inner - 1) .. inner - 1; outline: inner .. outer on both sides.
    const Coord x_first = std::max<Coord>(cx - outer, 0);
    const Coord x_last = std::min(cx + outer, gfx::MaxX);
    for (Coord sx = x_first; sx <= x_last; ++sx) {
      const Coord d = sx > cx ? sx - cx : cx - sx;
      gfx::Plot(sx, sy, d < inner ? fill : outline);
    }
  }
}
