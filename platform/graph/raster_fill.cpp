// FloodFill: a scanline fill with an explicit stack. A map of the pixels already
// painted keeps it from going round in circles when the fill color also occurs
// inside the region (or is the border color itself).
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/graph/graph.h"
#include "platform/graph/graph_internal.h"
#include "platform/graph/raster_geometry.h"
#include "platform/machine/machine.h"

namespace {

constexpr int W = machine::ScreenWidth;
constexpr int H = machine::ScreenHeight;

// A row still to be looked at between two columns: the run [left, right] of
// row y - dy has been painted, and row y may continue it.
struct Segment {
  int16_t y, left, right, dy;
};

// One bit per pixel; kept between fills so that their memory is taken once.
class PaintedMap {
 public:
  void Clear() { words_.fill(0); }
  bool Test(size_t i) const { return (words_[i / 64] >> (i % 64) & 1) != 0; }
  void SetRun(size_t from, size_t count) {
    for (size_t i = from; i < from + count; ++i) words_[i / 64] |= uint64_t{1} << (i % 64);
  }

 private:
  std::array<uint64_t, (W * H + 63) / 64> words_{};
};

PaintedMap painted;
std::vector<Segment> segments;

void Push(int y, int left, int right, int dy) {
  if (y < 0 || y >= H) return;
  segments.push_back(
      {static_cast<int16_t>(y), static_cast<int16_t>(left), static_cast<int16_t>(right), static_cast<int16_t>(dy)});
}

}  // namespace

void FloodFill(int x, int y, int border) {
  if (!machine::FrameBuffer::OnScreen(x, y)) return;
  const machine::FrameBuffer& screen = machine::TheMachine().screen;
  const auto wall = static_cast<uint8_t>(border & 15);
  if (screen.At(x, y) == wall) return;
  const uint8_t fill = gfx::FillIndex();

  painted.Clear();
  // Open: part of the region and not painted yet. Painting touches only pixels
  // already marked, so a pixel's color is read before the fill can change it.
  const auto open = [&](int px, int py) {
    const auto i = static_cast<size_t>(py * W + px);
    return !painted.Test(i) && screen.pixels[i] != wall;
  };
  const auto paint = [&](int left, int right, int py) {
    painted.SetRun(static_cast<size_t>(py * W + left), static_cast<size_t>(right - left + 1));
    gfx::PlotRow(py, left, right, fill);
  };
  // The run through the seed, then the rows above and below it.
  int left = x, right = x;
  while (left > 0 && open(left - 1, y)) --left;
  while (right < W - 1 && open(right + 1, y)) ++right;
  paint(left, right, y);
  segments.clear();
  Push(y + 1, left, right, 1);
  Push(y - 1, left, right, -1);
  while (!segments.empty()) {
    const Segment s = segments.back();
    segments.pop_back();
    const int sy = s.y, dy = s.dy;
    int px = s.left;
    while (px <= s.right) {
      if (!open(px, sy)) {
        ++px;
        continue;
      }
      // A run of this row touching the parent run; only at the parent's left
      // end can it reach further left, since the pixel before px was closed.
      int run_left = px;
      if (px == s.left) {
        while (run_left > 0 && open(run_left - 1, sy)) --run_left;
      }
      int run_right = px;
      while (run_right < W - 1 && open(run_right + 1, sy)) ++run_right;
      paint(run_left, run_right, sy);
      Push(sy + dy, run_left, run_right, dy);
      // Where the run overhangs its parent, the row it came from may go on there.
      if (run_left < s.left) Push(sy - dy, run_left, s.left - 1, -dy);
      if (run_right > s.right) Push(sy - dy, s.right + 1, run_right, -dy);
      px = run_right + 2;  // run_right + 1 is closed
    }
  }
}
