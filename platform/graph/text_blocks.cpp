/*
 * Turns a raw font or driver block into a decoded struct, or into nullopt at the first test that
 * fails. Both readers go through CheckBlock, which hands back the number, the name and the
 * payload's bounds; they then parse the payload themselves, because matching checksums do not
 * prove that its counts and offsets fit together. The caller passes no length, so the memory has
 * to hold the header and the payload size it states.
 */
#include "platform/graph/text_blocks.h"

#include <cstring>

#include "platform/graph/fonts/block_format.h"

namespace gfx {
namespace {

// The name is a copy, but payload points into the caller's block, which must outlive this struct.
struct Checked {
  uint16_t number;
  std::string name;
  const uint8_t* payload;
  size_t size;
};

// The header with its own checksum, then the payload with its checksum.
std::optional<Checked> CheckBlock(const void* block, uint32_t magic) {
  if (!block) return std::nullopt;
  const auto* p = static_cast<const uint8_t*>(block);
  if (blockfmt::Get32(p) != magic) return std::nullopt;
  if (blockfmt::Get32(p + blockfmt::HeaderChecked) != blockfmt::Crc32(p, blockfmt::HeaderChecked)) return std::nullopt;
  if (blockfmt::Get16(p + 4) != blockfmt::BlockVersion) return std::nullopt;
  const uint32_t size = blockfmt::Get32(p + 20);
  // The limit comes before the payload checksum, which reads as many bytes as size says.
  if (size > blockfmt::MaxPayload) return std::nullopt;
  const uint8_t* payload = p + blockfmt::HeaderSize;
  if (blockfmt::Get32(p + 24) != blockfmt::Crc32(payload, size)) return std::nullopt;
  const char* name = reinterpret_cast<const char*>(p + 8);
  // A name may fill its whole field without a closing zero, hence strnlen.
  return Checked{blockfmt::Get16(p + 6), std::string(name, strnlen(name, blockfmt::NameSize)), payload, size};
}

}  // namespace

std::optional<StrokedFont> ReadFontBlock(const void* block) {
  auto checked = CheckBlock(block, blockfmt::FontMagic);
  if (!checked) return std::nullopt;
  const uint8_t* p = checked->payload;
  const size_t size = checked->size;
  if (size < blockfmt::FontPrefixSize) return std::nullopt;

  StrokedFont font;
  font.number = checked->number;
  font.name = checked->name;
  font.first_code = p[0];
  const size_t glyph_count = p[1];
  font.above = p[2];
  font.below = p[3];
  font.sub_units = blockfmt::Get16(p + 4);
  // Codes must fit in a byte: first_code 32 with 224 glyphs ends at 255 and passes, 225 glyphs
  // fail.
  if (font.number < 1 || font.number > 4 || glyph_count == 0 || font.first_code + glyph_count > 256 ||
      font.above == 0 || font.sub_units == 0)
    return std::nullopt;

  const size_t table = blockfmt::FontPrefixSize;
  const size_t point_data = table + glyph_count * blockfmt::GlyphEntrySize;
  // Comparing first keeps the unsigned subtraction from wrapping; the rest must be whole points.
  if (point_data > size || (size - point_data) % blockfmt::PointSize != 0) return std::nullopt;
  const size_t total_points = (size - point_data) / blockfmt::PointSize;

  font.points.reserve(total_points);
  // Points are decoded before glyphs because the glyph checks below look at them.
  for (size_t i = 0; i < total_points; ++i) {
    const uint8_t* q = p + point_data + i * blockfmt::PointSize;
    if (q[0] != blockfmt::PenMove && q[0] != blockfmt::PenDraw) return std::nullopt;
    font.points.push_back({q[0] == blockfmt::PenDraw, blockfmt::GetSigned16(q + 1), blockfmt::GetSigned16(q + 3)});
  }
  font.glyphs.resize(glyph_count);
  for (size_t g = 0; g < glyph_count; ++g) {
    const uint8_t* e = p + table + g * blockfmt::GlyphEntrySize;
    const uint32_t offset = blockfmt::Get32(e + 4);
    StrokedFont::Glyph& glyph = font.glyphs[g];
    glyph.advance = blockfmt::Get16(e);
    glyph.count = blockfmt::Get16(e + 2);
    if (offset % blockfmt::PointSize != 0) return std::nullopt;
    glyph.first = offset / blockfmt::PointSize;
    // With 10 points, first 8 allows a count of 2 but not 3. An empty glyph may start at
    // total_points.
    if (glyph.first > total_points || glyph.count > total_points - glyph.first) return std::nullopt;
    // A glyph has to open with a pen move; testing count first avoids indexing past the end for an
    // empty one.
    if (glyph.count > 0 && font.points[glyph.first].draw) return std::nullopt;
  }
  return font;
}

std::optional<GraphicsDriver> ReadDriverBlock(const void* block) {
  auto checked = CheckBlock(block, blockfmt::DriverMagic);
  if (!checked) return std::nullopt;
  const uint8_t* p = checked->payload;
  const size_t size = checked->size;
  if (size < blockfmt::DriverPrefixSize || p[0] == 0) return std::nullopt;

  GraphicsDriver driver;
  driver.number = checked->number;
  driver.name = checked->name;
  size_t at = blockfmt::DriverPrefixSize;
  for (size_t m = 0; m < p[0]; ++m) {
    // at never passes size, so this difference cannot wrap.
    if (size - at < blockfmt::ModeFixedSize) return std::nullopt;
    const uint8_t* q = p + at;
    GraphicsDriver::Mode mode;
    mode.number = q[0];
    if (q[1] == 0 || q[1] > 8) return std::nullopt;
    // q[1] is the power of two: 4 gives 16 colors, 8 gives 256.
    mode.colors = 1 << q[1];
    mode.width = blockfmt::Get16(q + 2);
    mode.height = blockfmt::Get16(q + 4);
    const size_t name_length = q[6];
    at += blockfmt::ModeFixedSize;
    if (mode.width == 0 || mode.height == 0 || size - at < name_length) return std::nullopt;
    mode.name.assign(reinterpret_cast<const char*>(p + at), name_length);
    at += name_length;
    driver.modes.push_back(std::move(mode));
  }
  // Bytes left over after the last mode reject the block.
  if (at != size) return std::nullopt;
  return driver;
}

}  // namespace gfx
