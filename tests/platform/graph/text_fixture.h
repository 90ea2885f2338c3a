// Graphics mode with the linked-in fonts, and the extent of what a text drew.
#pragma once

#include <algorithm>
#include <climits>

#include "platform/graph/bgi_blocks.h"
#include "tests/platform/graph/raster_fixture.h"

namespace graph_test {

struct Extent {
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  bool Empty() const { return right < left; }
  int Width() const { return right - left + 1; }
};

inline Extent ExtentOf(const PixelSet& pixels) {
  Extent e;
  for (auto [x, y] : pixels) {
    e.left = std::min(e.left, x);
    e.right = std::max(e.right, x);
    e.top = std::min(e.top, y);
    e.bottom = std::max(e.bottom, y);
  }
  return e;
}

// Heights of the stroked fonts in units, and the size factors as fractions.
struct FontHeights {
  int font, above, below;
};
inline constexpr FontHeights StrokedFonts[] = {{1, 24, 7}, {2, 7, 2}, {3, 25, 7}, {4, 25, 7}};
struct SizeFactor {
  int num, den;
};
inline constexpr SizeFactor SizeFactors[] = {{1, 1}, {3, 5}, {2, 3}, {3, 4}, {1, 1}, {4, 3},
                                             {5, 3}, {2, 1}, {5, 2}, {3, 1}, {4, 1}};

class TextTest : public RasterTest {
 protected:
  void RegisterStrokedFonts() {
    for (const EmbeddedBlock* b : {&GothicFontBlock, &SansSerifFontBlock, &SmallFontBlock, &TriplexFontBlock})
      ASSERT_GT(RegisterBGIfont(b->data), 0) << b->name;
  }
  // What the text draws on a cleared screen.
  PixelSet Drawn(int font, int size, int x, int y, std::string_view text, int direction = 0) {
    ClearViewPort();
    SetTextStyle(font, direction, size);
    OutTextXY(x, y, text);
    return Lit();
  }
};

}  // namespace graph_test
