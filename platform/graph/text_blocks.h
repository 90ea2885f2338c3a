// Reading the linked-in driver and font blocks: checks a block (magic number,
// version, both checksums, a full parse of the payload) and decodes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gfx {

// A stroked font, in sub-units of the font's design units (capitals reach
// `above` units over the baseline, descenders `below` units under it).
struct StrokedFont {
  struct Point {
    bool draw;  // false: move the pen to (x, y) without drawing
    int16_t x;  // from the glyph's left side
    int16_t y;  // upward from the baseline
  };
  struct Glyph {
    int advance = 0;
    size_t first = 0;  // index into points
    size_t count = 0;
  };
  int number = 0;  // 1 Triplex, 2 Small, 3 SansSerif, 4 Gothic
  std::string name;
  int first_code = 0;
  int above = 0, below = 0;
  int sub_units = 1;
  std::vector<Glyph> glyphs;
  std::vector<Point> points;

  const Glyph* Find(unsigned char code) const {
    size_t i = static_cast<size_t>(code) - static_cast<size_t>(first_code);
    return code >= first_code && i < glyphs.size() ? &glyphs[i] : nullptr;
  }
};

struct GraphicsDriver {
  struct Mode {
    int number = 0;
    int width = 0, height = 0;
    int colors = 0;
    std::string name;
  };
  int number = 0;
  std::string name;
  std::vector<Mode> modes;
};

// nullopt when the block is not an intact font (or driver) block.
std::optional<StrokedFont> ReadFontBlock(const void* block);
std::optional<GraphicsDriver> ReadDriverBlock(const void* block);

}  // namespace gfx
