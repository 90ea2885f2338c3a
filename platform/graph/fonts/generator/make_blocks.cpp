// Build-time generator of the linked-in graphics data: reads a PSF console font
// (gzip-compressed) and four Hershey fonts (.jhf), and writes one C++ source
// with the 8x8 bitmap font table, the four stroked-font blocks and the five
// driver blocks in the layout of platform/graph/fonts/block_format.h.
//
// Usage: make_blocks CONSOLE_FONT.psf.gz HERSHEY_DIR OUTPUT.cpp
#include <zlib.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/graph/fonts/block_format.h"

namespace {

using Bytes = std::vector<uint8_t>;

[[noreturn]] void Fail(const std::string& message) { throw std::runtime_error(message); }

void Put8(Bytes& b, unsigned v) { b.push_back(static_cast<uint8_t>(v)); }
void Put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}
void Set32(Bytes& b, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}

// Header + payload, with both checksums.
Bytes MakeBlock(uint32_t magic, unsigned number, const std::string& name, const Bytes& payload) {
  if (name.size() >= blockfmt::NameSize) Fail("block name too long: " + name);
  Bytes b;
  Put32(b, magic);
  Put16(b, blockfmt::BlockVersion);
  Put16(b, number);
  for (size_t i = 0; i < blockfmt::NameSize; ++i) Put8(b, i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
  Put32(b, static_cast<uint32_t>(payload.size()));
  Put32(b, blockfmt::Crc32(payload.data(), payload.size()));
  Put32(b, 0);
  Set32(b, blockfmt::HeaderChecked, blockfmt::Crc32(b.data(), blockfmt::HeaderChecked));
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

// ---- The bitmap font -------------------------------------------------------

Bytes ReadGzip(const std::string& path) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) Fail("cannot open " + path);
  Bytes data;
  uint8_t buffer[4096];
  int n;
  while ((n = gzread(f, buffer, sizeof buffer)) > 0) data.insert(data.end(), buffer, buffer + n);
  bool bad = n < 0;
  gzclose(f);
  if (bad) Fail("cannot decompress " + path);
  return data;
}

// Unicode of each code of the IBM PC character set (code page 437).
constexpr std::array<uint16_t, 256> Cp437 = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A,
    0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190,
    0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029,
    0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045,
    0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061,
    0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D,
    0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C,
    0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564,
    0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0};

// Near equivalents for codes whose exact character a console font may lack.
const std::multimap<uint16_t, uint16_t> Alternatives = {
    {0x00DF, 0x03B2}, {0x00B5, 0x03BC}, {0x03A9, 0x2126}, {0x03A3, 0x2211}, {0x03B5, 0x2208}, {0x2219, 0x00B7},
    {0x00A0, 0x0020}, {0x25AC, 0x25AE}, {0x25BA, 0x25B6}, {0x25C4, 0x25C0}, {0x2302, 0x25B2}};

// The half blocks and the dark shade are plain geometry; they are drawn here
// when the console font lacks them. The dark shade is the light shade inverted.
bool DrawBlockElement(uint16_t unicode, const std::map<uint16_t, size_t>& glyph_of, const Bytes& psf,
                      std::array<uint8_t, 8>& cell) {
  for (size_t row = 0; row < 8; ++row) {
    switch (unicode) {
      case 0x2580: cell[row] = row < 4 ? 0xFF : 0x00; break;  // upper half
      case 0x2584: cell[row] = row < 4 ? 0x00 : 0xFF; break;  // lower half
      case 0x258C: cell[row] = 0xF0; break;                   // left half
      case 0x2590: cell[row] = 0x0F; break;                   // right half
      case 0x2593: {
        auto light = glyph_of.find(0x2591);
        if (light == glyph_of.end()) return false;
        cell[row] = static_cast<uint8_t>(~psf[4 + light->second * 8 + row]);
        break;
      }
      default: return false;
    }
  }
  return true;
}

struct BitmapFont {
  std::array<std::array<uint8_t, 8>, 256> cells{};
  int missing = 0;
};

// A PSF version 1 font of 8-line glyphs with a Unicode table, laid out by the
// IBM PC character set.
BitmapFont LoadConsoleFont(const std::string& path) {
  Bytes d = ReadGzip(path);
  if (d.size() < 4 || d[0] != 0x36 || d[1] != 0x04) Fail(path + ": not a PSF1 font");
  const unsigned mode = d[2];
  const unsigned height = d[3];
  const size_t glyphs = (mode & 1) ? 512 : 256;
  if (height != 8) Fail(path + ": glyphs are not 8 lines high");
  if (!(mode & 2)) Fail(path + ": no Unicode table");
  const size_t table = 4 + glyphs * height;
  if (d.size() < table) Fail(path + ": truncated");

  std::map<uint16_t, size_t> glyph_of;  // first glyph that shows a code point
  size_t glyph = 0;
  for (size_t at = table; at + 1 < d.size() && glyph < glyphs; at += 2) {
    uint16_t v = static_cast<uint16_t>(d[at] | (d[at + 1] << 8));
    if (v == 0xFFFF) {
      ++glyph;
    } else if (v == 0xFFFE) {
      // Sequences follow up to the separator; they name combined characters only.
      while (at + 3 < d.size() && blockfmt::Get16(&d[at + 2]) != 0xFFFF) at += 2;
    } else {
      glyph_of.emplace(v, glyph);
    }
  }

  BitmapFont font;
  for (size_t code = 1; code < 256; ++code) {
    auto found = glyph_of.find(Cp437[code]);
    for (auto [a, end] = Alternatives.equal_range(Cp437[code]); found == glyph_of.end() && a != end; ++a)
      found = glyph_of.find(a->second);
    if (found == glyph_of.end()) {
      if (!DrawBlockElement(Cp437[code], glyph_of, d, font.cells[code])) ++font.missing;
      continue;
    }
    for (size_t row = 0; row < 8; ++row) font.cells[code][row] = d[4 + found->second * height + row];
  }
  return font;
}

// ---- The stroked fonts -----------------------------------------------------

struct HersheyGlyph {
  int left = 0, right = 0;
  std::vector<std::vector<std::pair<int, int>>> strokes;  // (x, y), y downward
};

// A .jhf file: one glyph a line for the characters 32 to 126, each with its
// number, vertex count, left and right bounds and vertices as letter pairs
// offset from 'R'; " R" lifts the pen.
std::vector<HersheyGlyph> LoadHershey(const std::string& path) {
  std::ifstream in(path);
  if (!in) Fail("cannot open " + path);
  std::vector<HersheyGlyph> glyphs;
  std::string line, pending;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pending += line;
    if (pending.size() < 8) continue;
    const int count = std::stoi(pending.substr(5, 3));
    if (pending.size() < 8 + 2 * static_cast<size_t>(count)) continue;  // continued on the next line
    HersheyGlyph g;
    g.left = pending[8] - 'R';
    g.right = pending[9] - 'R';
    std::vector<std::pair<int, int>> stroke;
    for (int k = 1; k < count; ++k) {
      char a = pending[8 + 2 * k], b = pending[9 + 2 * k];
      if (a == ' ' && b == 'R') {
        if (!stroke.empty()) g.strokes.push_back(stroke);
        stroke.clear();
      } else {
        stroke.emplace_back(a - 'R', b - 'R');
      }
    }
    if (!stroke.empty()) g.strokes.push_back(stroke);
    glyphs.push_back(g);
    pending.clear();
  }
  if (glyphs.size() != 95 && glyphs.size() != 96) Fail(path + ": expected the 95 printable characters");
  glyphs.resize(95);
  return glyphs;
}

struct FontRecipe {
  const char* file;
  const char* name;
  unsigned number;
  int above;     // units capitals reach above the baseline
  int below;     // units descenders reach below it
  double width;  // horizontal factor on top of the height's scale
};

constexpr int SubUnits = 32;

int Round(double v) { return static_cast<int>(std::lround(v)); }

// Scales the Hershey glyphs so that capitals reach `above` units over the
// baseline and descenders `below` units under it, and packs them. Widths and
// advances follow the capitals' scale times the font's width factor.
Bytes MakeFontPayload(const std::vector<HersheyGlyph>& glyphs, const FontRecipe& face) {
  // Highest (smallest y) or lowest point of the given characters; y runs downward.
  auto extent = [&](const char* chars, bool lowest) {
    int v = lowest ? -1000 : 1000;
    for (const char* c = chars; *c; ++c)
      for (const auto& stroke : glyphs[static_cast<size_t>(*c - 32)].strokes)
        for (auto [x, y] : stroke) v = lowest ? std::max(v, y) : std::min(v, y);
    return v;
  };
  const int baseline = extent("EHILT", true);  // bottom of flat capitals
  const int cap_top = extent("EHILT", false);
  const int descent = extent("gjpqy", true);
  if (baseline <= cap_top || descent <= baseline) Fail(std::string(face.file) + ": odd capital or descender extent");
  const double up = SubUnits * static_cast<double>(face.above) / (baseline - cap_top);
  const double down = SubUnits * static_cast<double>(face.below) / (descent - baseline);
  const double across = up * face.width;
  auto map_y = [&](int y) { return y <= baseline ? Round((baseline - y) * up) : -Round((y - baseline) * down); };

  Bytes table, points;
  for (const HersheyGlyph& g : glyphs) {
    size_t first = points.size() / blockfmt::PointSize;
    for (const auto& stroke : g.strokes) {
      for (size_t i = 0; i < stroke.size(); ++i) {
        Put8(points, i == 0 ? blockfmt::PenMove : blockfmt::PenDraw);
        Put16(points, static_cast<uint16_t>(static_cast<int16_t>(Round((stroke[i].first - g.left) * across))));
        Put16(points, static_cast<uint16_t>(static_cast<int16_t>(map_y(stroke[i].second))));
      }
    }
    size_t count = points.size() / blockfmt::PointSize - first;
    Put16(table, static_cast<unsigned>(Round((g.right - g.left) * across)));
    Put16(table, static_cast<unsigned>(count));
    Put32(table, static_cast<uint32_t>(first * blockfmt::PointSize));
  }
  Bytes payload;
  Put8(payload, 32);
  Put8(payload, static_cast<unsigned>(glyphs.size()));
  Put8(payload, static_cast<unsigned>(face.above));
  Put8(payload, static_cast<unsigned>(face.below));
  Put16(payload, SubUnits);
  Put16(payload, 0);
  payload.insert(payload.end(), table.begin(), table.end());
  payload.insert(payload.end(), points.begin(), points.end());
  return payload;
}

// ---- The drivers -----------------------------------------------------------

struct Mode {
  unsigned number, color_bits, width, height;
  const char* name;
};

Bytes MakeDriverPayload(const std::vector<Mode>& modes) {
  Bytes b;
  Put8(b, static_cast<unsigned>(modes.size()));
  Put8(b, 0);
  Put16(b, 0);
  for (const Mode& m : modes) {
    std::string name = m.name;
    Put8(b, m.number);
    Put8(b, m.color_bits);
    Put16(b, m.width);
    Put16(b, m.height);
    Put8(b, static_cast<unsigned>(name.size()));
    b.insert(b.end(), name.begin(), name.end());
  }
  return b;
}

// ---- Output ----------------------------------------------------------------

void WriteArray(std::ostream& out, const char* qualifiers, const std::string& name, const Bytes& bytes) {
  out << qualifiers << " uint8_t " << name << "[" << bytes.size() << "] = {";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 20 == 0) out << "\n   ";
    out << ' ' << static_cast<unsigned>(bytes[i]) << ',';
  }
  out << "\n};\n";
}

struct Block {
  const char* symbol;  // the EmbeddedBlock's name in code
  const char* ident;   // stem of its arrays
  std::string name;
  Bytes bytes;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s CONSOLE_FONT.psf.gz HERSHEY_DIR OUTPUT.cpp\n", argv[0]);
    return 2;
  }
  try {
    const std::string hershey_dir = argv[2];
    BitmapFont bitmap = LoadConsoleFont(argv[1]);

    std::vector<Block> blocks;
    auto driver = [&](const char* symbol, const char* ident, const char* name, unsigned number,
                      const std::vector<Mode>& modes) {
      blocks.push_back({symbol, ident, name, MakeBlock(blockfmt::DriverMagic, number, name, MakeDriverPayload(modes))});
    };
    driver("CgaDriverBlock", "cga", "CGA", 1,
           {{0, 2, 320, 200, "320 x 200 palette 0"},
            {1, 2, 320, 200, "320 x 200 palette 1"},
            {2, 2, 320, 200, "320 x 200 palette 2"},
            {3, 2, 320, 200, "320 x 200 palette 3"},
            {4, 1, 640, 200, "640 x 200 2 colours"}});
    driver("EgaVgaDriverBlock", "egavga", "EGA/VGA", 9,
           {{0, 4, 640, 200, "640 x 200 16 colours"},
            {1, 4, 640, 350, "640 x 350 16 colours"},
            {2, 4, 640, 480, "640 x 480 16 colours"}});
    driver("HercDriverBlock", "herc", "Herc", 7, {{0, 1, 720, 348, "720 x 348 monochrome"}});
    driver("AttDriverBlock", "att", "AT&T", 8,
           {{0, 2, 320, 200, "320 x 200 palette 0"},
            {1, 2, 320, 200, "320 x 200 palette 1"},
            {2, 2, 320, 200, "320 x 200 palette 2"},
            {3, 2, 320, 200, "320 x 200 palette 3"},
            {4, 1, 640, 200, "640 x 200 2 colours"},
            {5, 1, 640, 400, "640 x 400 2 colours"}});
    driver("Pc3270DriverBlock", "pc3270", "PC 3270", 10, {{0, 1, 720, 350, "720 x 350 monochrome"}});

    // The large faces are condensed (triplex to seven tenths of the Hershey
    // width, gothic and sans serif to three quarters): the program's screens are
    // laid out for narrower faces, and at full width the credits' studio names run
    // into the words after them, the status-bar message runs past the bar and the
    // victory warning off the screen. The small face, which labels the exit cell,
    // keeps its full width: the label fits the cell, and narrower its letters touch.
    const FontRecipe fonts[] = {{"gothiceng", "Gothic", 4, 25, 7, 0.75},
                                {"futural", "SansSerif", 3, 25, 7, 0.75},
                                {"rowmans", "Small", 2, 7, 2, 1.0},
                                {"rowmant", "Triplex", 1, 24, 7, 0.7}};
    const char* font_symbols[] = {"GothicFontBlock", "SansSerifFontBlock", "SmallFontBlock", "TriplexFontBlock"};
    const char* font_idents[] = {"gothic", "sansserif", "small", "triplex"};
    for (size_t i = 0; i < 4; ++i) {
      auto glyphs = LoadHershey(hershey_dir + "/" + fonts[i].file + ".jhf");
      Bytes payload = MakeFontPayload(glyphs, fonts[i]);
      blocks.push_back({font_symbols[i], font_idents[i], fonts[i].name,
                        MakeBlock(blockfmt::FontMagic, fonts[i].number, fonts[i].name, payload)});
    }

    std::ostringstream out;
    out << "// Generated at build time by make_blocks; do not edit.\n"
           "#include \"platform/graph/fonts/block_data.h\"\n\n"
           "namespace fontdata {\n\n";
    out << "const uint8_t BitmapFont8x8[256][8] = {\n";
    for (const auto& cell : bitmap.cells) {
      out << "    {";
      for (uint8_t row : cell) out << static_cast<unsigned>(row) << ',';
      out << "},\n";
    }
    out << "};\n\n";
    for (const Block& b : blocks) {
      out << "alignas(4) ";
      WriteArray(out, "", std::string(b.ident) + "_live", b.bytes);
      WriteArray(out, "const", std::string(b.ident) + "_pristine", b.bytes);
    }
    out << "\nconst uint8_t* const Pristine[BlockCount] = {";
    for (const Block& b : blocks) out << b.ident << "_pristine, ";
    out << "};\n\n}  // namespace fontdata\n\n";
    for (const Block& b : blocks)
      out << "const EmbeddedBlock " << b.symbol << "{\"" << b.name << "\", fontdata::" << b.ident
          << "_live, sizeof fontdata::" << b.ident << "_live};\n";

    const std::string text = out.str();
    std::ofstream file(argv[3], std::ios::binary);
    file << text;
    if (!file) Fail(std::string("cannot write ") + argv[3]);
    if (bitmap.missing > 0)
      std::printf("make_blocks: %d of 255 character codes have no glyph in the console font\n", bitmap.missing);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_blocks: %s\n", e.what());
    return 1;
  }
  return 0;
}
