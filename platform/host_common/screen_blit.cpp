/*
 * Draws the machine's palette-indexed screen into a 32-bit pixel target. The Viewport from
 * FitScreen places the picture, and DrawRows and FillBorders need the same one to cover the target
 * between them. ShownScreen::Update returns an inclusive row range in the form DrawRows takes, and
 * counts those rows as shown from then on.
 */
#include "platform/host_common/screen_blit.h"

#include <algorithm>
#include <cstring>

namespace host {

using machine::ScreenHeight;
using machine::ScreenWidth;

Viewport FitScreen(int window_width, int window_height) {
  int scale = std::max(1, std::min(window_width / ScreenWidth, window_height / ScreenHeight));
  Viewport v;
  v.scale = scale;
  v.width = ScreenWidth * scale;
  v.height = ScreenHeight * scale;
  // Clamping to 0 pins an oversized picture to the top-left corner. DrawRows relies on this, as it
  // adds the offsets to the pixel pointer without checking for negative ones.
  v.x = std::max(0, (window_width - v.width) / 2);
  v.y = std::max(0, (window_height - v.height) / 2);
  return v;
}

int OpeningScale(int usable_width, int usable_height, int frame_width, int frame_height) {
  int scale = std::min((usable_width - frame_width) / ScreenWidth, (usable_height - frame_height) / ScreenHeight);
  return std::max(1, scale);
}

void DrawRows(const machine::FrameBuffer& screen, const PixelColors& colors, const PixelTarget& target,
              const Viewport& viewport, int first, int last) {
  const int s = viewport.scale;
  // Columns of the screen that land inside the target.
  const int visible_columns = std::clamp((target.width - viewport.x + s - 1) / s, 0, ScreenWidth);
  // The column count rounds up, so a column cut by the right edge still counts, and this trims its
  // excess. At scale 3, offset 0 and target width 100, 34 columns would need 102 pixels; the width
  // becomes 100 and the last column gets one pixel.
  const int visible_width = std::min(visible_columns * s, target.width - viewport.x);
  if (visible_width <= 0) return;
  first = std::max(first, 0);
  last = std::min(last, ScreenHeight - 1);
  for (int y = first; y <= last; ++y) {
    const int top = viewport.y + y * s;
    if (top >= target.height) break;
    uint32_t* row = target.pixels + static_cast<ptrdiff_t>(top) * target.pitch + viewport.x;
    const uint8_t* src = &screen.pixels[static_cast<size_t>(y * ScreenWidth)];
    if (s == 1) {
      for (int x = 0; x < visible_width; ++x) row[x] = colors[src[x] & 15];
    } else {
      uint32_t* out = row;
      for (int x = 0; x < visible_columns; ++x) {
        const uint32_t c = colors[src[x] & 15];
        const int n = std::min(s, visible_width - x * s);
        for (int k = 0; k < n; ++k) *out++ = c;
      }
    }
    const int rows = std::min(s, target.height - top);
    // The first output line of a screen row is built once and copied for the rest, stopping at the
    // target's bottom edge.
    for (int k = 1; k < rows; ++k) {
      std::memcpy(row + static_cast<ptrdiff_t>(k) * target.pitch, row, static_cast<size_t>(visible_width) * 4);
    }
  }
}

void FillBorders(const PixelTarget& target, const Viewport& viewport, uint32_t black) {
  const int left = std::min(viewport.x, target.width);
  const int right = std::min(viewport.x + viewport.width, target.width);
  const int top = std::min(viewport.y, target.height);
  const int bottom = std::min(viewport.y + viewport.height, target.height);
  for (int y = 0; y < target.height; ++y) {
    uint32_t* row = target.pixels + static_cast<ptrdiff_t>(y) * target.pitch;
    if (y < top || y >= bottom) {
      std::fill(row, row + target.width, black);
    } else {
      std::fill(row, row + left, black);
      std::fill(row + right, row + target.width, black);
    }
  }
}

ShownScreen::Rows ShownScreen::Update(const machine::FrameBuffer& screen) {
  Rows rows;
  if (!valid_ || source_ != &screen || background_ != screen.background) {
    rows = {0, ScreenHeight - 1};
  } else {
    for (int y = 0; y < ScreenHeight; ++y) {
      // Rows between two changed ones are included: with 7 shown and rows 3 and 9 stamped 8, the
      // result is 3 to 9.
      if (screen.row_changed[static_cast<size_t>(y)] > shown_changes_) {
        if (rows.empty()) rows.first = y;
        rows.last = y;
      }
    }
  }
  source_ = &screen;
  shown_changes_ = screen.changes;
  background_ = screen.background;
  valid_ = true;
  return rows;
}

}  // namespace host
