// Putting the machine's screen into a window: whole-number nearest-neighbour
// scaling, the 4:3 picture centred and the rest of the window black.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/machine/frame_buffer.h"

namespace host {

// Where the scaled screen lands in a window.
struct Viewport {
  int scale = 1;
  int x = 0, y = 0;  // top-left corner in the window
  int width = machine::ScreenWidth, height = machine::ScreenHeight;
  friend bool operator==(const Viewport&, const Viewport&) = default;
};

// The largest whole scale (at least 1) at which the screen fits a window of
// that size, centred; a window smaller than the screen shows its top-left part.
Viewport FitScreen(int window_width, int window_height);

// The scale a new window opens at: the largest whole number whose window, with
// the window manager's frame around it, fits the desktop's usable area; at least 1.
int OpeningScale(int usable_width, int usable_height, int frame_width = 0, int frame_height = 0);

// A 32-bit pixel target (a locked window surface).
struct PixelTarget {
  uint32_t* pixels = nullptr;
  int pitch = 0;  // in pixels
  int width = 0, height = 0;
};

// The 16 colors as pixel values of the target's format, index 0 already the background.
using PixelColors = std::array<uint32_t, 16>;

// Scales screen rows first..last (inclusive) into the target at the viewport.
void DrawRows(const machine::FrameBuffer& screen, const PixelColors& colors, const PixelTarget& target,
              const Viewport& viewport, int first, int last);
// Paints everything of the target outside the viewport.
void FillBorders(const PixelTarget& target, const Viewport& viewport, uint32_t black);

// Remembers what the window shows, so that only changed rows are drawn again.
class ShownScreen {
 public:
  struct Rows {
    int first = 0, last = -1;  // inclusive; empty when last < first
    bool empty() const { return last < first; }
  };
  // The rows of the screen that changed since they were last shown; records them as
  // shown. A screen other than the one shown last counts as changed everywhere.
  Rows Update(const machine::FrameBuffer& screen);
  // Whatever is shown is lost (new surface, exposed window): all rows count as changed.
  void Forget() { valid_ = false; }

 private:
  const machine::FrameBuffer* source_ = nullptr;  // the screen shown last
  uint64_t shown_changes_ = 0;                    // its change count when it was shown
  uint8_t background_ = 0;
  bool valid_ = false;
};

}  // namespace host
