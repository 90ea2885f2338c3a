// Text output and the registration of the linked-in drivers and fonts.
//
// Font 0 is the 8x8 bitmap font: at size n each bit is an n x n block, so a
// character cell is 8n x 8n, cells start at y and follow each other every 8n
// pixels. Fonts 1 to 4 are stroked: thin lines through the glyph's points,
// scaled by the size's factor, with the baseline the whole scaled height of the
// font (above plus below) under y. Only glyph pixels are written, in the
// current color; the current position does not move.
//
// A stroked font that has not been registered is drawn with the bitmap font at
// the same size (size 0 as size 1), so that a missing font shows as the wrong
// face rather than as nothing.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/graph/fonts/block_data.h"
#include "platform/graph/graph.h"
#include "platform/graph/graph_internal.h"
#include "platform/graph/text_blocks.h"

namespace gfx {
namespace {

constexpr int MaxSize = 10;
constexpr int StrokedFontCount = 4;

struct Registry {
  std::array<std::optional<StrokedFont>, StrokedFontCount + 1> fonts;  // by font number
  std::vector<GraphicsDriver> drivers;
};

Registry& Registered() {
  static Registry registry;
  return registry;
}

// Magnification of the stroked fonts for sizes 0 to 10, as a fraction.
struct Ratio {
  int num, den;
};
constexpr std::array<Ratio, MaxSize + 1> StrokeScale = {{
    {1, 1},
    {3, 5},
    {2, 3},
    {3, 4},
    {1, 1},
    {4, 3},
    {5, 3},
    {2, 1},
    {5, 2},
    {3, 1},
    {4, 1},
}};

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Maps an offset of the horizontal layout from (x, y) to the screen: as is for
// horizontal text, turned a quarter counter-clockwise about (x, y) for vertical
// text, which then reads upward.
struct Placement {
  int x, y;
  bool vertical;
  int ScreenX(int dx, int dy) const { return vertical ? x + dy : x + dx; }
  int ScreenY(int dx, int dy) const { return vertical ? y - dx : y + dy; }
};

void DrawBitmapText(const Placement& at, int size, std::string_view text, uint8_t color) {
  const int n = std::max(size, 1);
  int cell_x = 0;
  for (char ch : text) {
    const uint8_t* rows = fontdata::BitmapFont8x8[static_cast<unsigned char>(ch)];
    for (int r = 0; r < 8; ++r) {
      const unsigned bits = rows[r];
      if (bits == 0) continue;
      for (int c = 0; c < 8; ++c) {
        if (!(bits & (0x80u >> c))) continue;
        for (int by = 0; by < n; ++by)
          for (int bx = 0; bx < n; ++bx) {
            const int dx = cell_x + c * n + bx, dy = r * n + by;
            PlotPixel(at.ScreenX(dx, dy), at.ScreenY(dx, dy), color);
          }
      }
    }
    cell_x += 8 * n;
  }
}

void DrawStrokedText(const Placement& at, const StrokedFont& font, int size, std::string_view text, uint8_t color) {
  const Ratio ratio = StrokeScale[static_cast<size_t>(size)];
  const int64_t denom = static_cast<int64_t>(ratio.den) * font.sub_units;
  // Sub-units to pixels, rounded to the nearest pixel.
  auto pixels = [&](int64_t v) { return static_cast<int>(FloorDiv(2 * v * ratio.num + denom, 2 * denom)); };
  const int baseline = (font.above + font.below) * ratio.num / ratio.den;

  int64_t pen = 0;  // left side of the next glyph, in sub-units, so that rounding never accumulates
  for (char ch : text) {
    const StrokedFont::Glyph* glyph = font.Find(static_cast<unsigned char>(ch));
    if (!glyph) continue;
    int last_dx = 0, last_dy = 0;
    for (size_t i = glyph->first; i < glyph->first + glyph->count; ++i) {
      const StrokedFont::Point& p = font.points[i];
      const int dx = pixels(pen + p.x);
      const int dy = baseline - pixels(p.y);
      if (p.draw)
        ThinLine(at.ScreenX(last_dx, last_dy), at.ScreenY(last_dx, last_dy), at.ScreenX(dx, dy), at.ScreenY(dx, dy),
                 color);
      last_dx = dx;
      last_dy = dy;
    }
    pen += glyph->advance;
  }
}

}  // namespace

void ResetRegistrations() {
  Registry& r = Registered();
  for (auto& font : r.fonts) font.reset();
  r.drivers.clear();
}

}  // namespace gfx

void SetTextStyle(int font, int direction, int size) {
  gfx::TextStyle& style = gfx::Graph().text;
  style.font = (font >= 0 && font <= gfx::StrokedFontCount) ? font : DefaultFont;
  style.direction = direction == 1 ? 1 : 0;
  style.size = std::clamp(size, 0, gfx::MaxSize);
}

void OutTextXY(int x, int y, std::string_view text) {
  const gfx::State& g = gfx::Graph();
  const uint8_t color = static_cast<uint8_t>(g.color & 0x0F);
  const gfx::Placement at{x, y, g.text.direction == 1};
  const int size = std::clamp(g.text.size, 0, gfx::MaxSize);
  const int font = g.text.font;
  if (font >= 1 && font <= gfx::StrokedFontCount) {
    const auto& stroked = gfx::Registered().fonts[static_cast<size_t>(font)];
    if (stroked) {
      gfx::DrawStrokedText(at, *stroked, size, text, color);
      return;
    }
  }
  gfx::DrawBitmapText(at, size, text, color);
}

int RegisterBGIdriver(const void* driver) {
  auto parsed = gfx::ReadDriverBlock(driver);
  if (!parsed) {
    gfx::Graph().result = grInvalidDriver;
    return grInvalidDriver;
  }
  auto& drivers = gfx::Registered().drivers;
  const int number = parsed->number;
  std::erase_if(drivers, [&](const gfx::GraphicsDriver& d) { return d.number == number; });
  drivers.push_back(std::move(*parsed));
  return number;
}

int RegisterBGIfont(const void* font) {
  auto parsed = gfx::ReadFontBlock(font);
  if (!parsed) {
    gfx::Graph().result = grInvalidFont;
    return grInvalidFont;
  }
  const int number = parsed->number;
  gfx::Registered().fonts[static_cast<size_t>(number)] = std::move(*parsed);
  return number;
}
