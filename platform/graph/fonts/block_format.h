// Layout of the driver and font blocks linked into the program. The build-time
// generator writes them and the registrations read them back, so both sides take
// their offsets, magic numbers and checksum from here.
//
// Every block starts with a 32-byte header, all numbers little-endian:
//   0  u32  magic: FontMagic or DriverMagic
//   4  u16  version (BlockVersion)
//   6  u16  number: font number 1..4, or the driver's number
//   8  char name[12], NUL-padded
//  20  u32  payload size in bytes (the payload follows the header)
//  24  u32  CRC-32 of the payload
//  28  u32  CRC-32 of header bytes 0..27
// The header carries its own checksum so that a damaged size field is caught
// before anything is read past the header.
//
// Font payload:
//   0  u8   first character code
//   1  u8   glyph count
//   2  u8   units above the baseline that capitals reach
//   3  u8   units below the baseline that descenders reach
//   4  u16  sub-units per unit (coordinates are stored in sub-units)
//   6  u16  0
//   8  glyph table, glyph count entries of 8 bytes:
//        u16 advance (sub-units), u16 point count, u32 offset of the first point
//        from the start of the point data
//   .. point data, 5 bytes a point: u8 pen (PenMove or PenDraw), i16 x from the
//      glyph's left side, i16 y upward from the baseline. A glyph's points start
//      with a move.
//
// Driver payload:
//   0  u8   mode count (at least one)
//   1  u8   0
//   2  u16  0
//   4  modes, each: u8 mode number, u8 colors as a power of two, u16 width,
//      u16 height, u8 name length, name bytes
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace blockfmt {

constexpr uint32_t FontMagic = 0x544E465Au;    // "ZFNT"
constexpr uint32_t DriverMagic = 0x5652445Au;  // "ZDRV"
constexpr uint16_t BlockVersion = 1;
constexpr size_t HeaderSize = 32;
constexpr size_t NameSize = 12;
constexpr size_t HeaderChecked = 28;  // bytes covered by the header checksum

constexpr size_t FontPrefixSize = 8;
constexpr size_t GlyphEntrySize = 8;
constexpr size_t PointSize = 5;
constexpr uint8_t PenMove = 0;
constexpr uint8_t PenDraw = 1;

constexpr size_t DriverPrefixSize = 4;
constexpr size_t ModeFixedSize = 7;

// Upper bound on a payload, so that a header that checks out cannot ask for
// an absurd read.
constexpr uint32_t MaxPayload = 1u << 20;

inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline int16_t GetSigned16(const uint8_t* p) { return static_cast<int16_t>(Get16(p)); }

// CRC-32 (IEEE 802.3, reflected, as zip and PNG use it).
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
inline constexpr std::array<uint32_t, 256> CrcTable = MakeCrcTable();

inline uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = CrcTable[(c ^ data[i]) & 0xFFu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

}  // namespace blockfmt
