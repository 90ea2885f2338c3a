/*
 * Turns the files a replay leaves behind into plain structures that tests can compare. Each reader
 * takes the whole file, checks its shape strictly and throws std::runtime_error at the first thing
 * that does not fit, so a damaged file does not pass for a partial result. The state dump goes
 * through a small JSON reader that moves one position forward through the text; the two logs are
 * split into lines and words, and the WAV is walked chunk by chunk.
 */
#include "tests/support/outputs.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "tests/support/replay_run.h"

namespace test {

namespace fs = std::filesystem;

// The rectangle must lie within the image, as At does no range check. Reversed corners count
// nothing.
int Image::Count(uint32_t color, int x1, int y1, int x2, int y2) const {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (At(x, y) == color) ++n;
  return n;
}

Image ReadPng(const fs::path& path) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  // libpng refuses the structure unless the version is set, and the rest of it must be zero.
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str()))
    throw std::runtime_error("cannot read PNG " + path.string() + ": " + png.message);
  // Asks libpng to convert whatever the file holds to three bytes per pixel. It must come before
  // PNG_IMAGE_SIZE, which works out the buffer size from the format.
  png.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr))
    throw std::runtime_error("cannot decode PNG " + path.string() + ": " + png.message);
  Image image;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
  // Packs three bytes into one number: AA, 00, 00 becomes 0xAA0000.
  for (size_t i = 0; i < image.rgb.size(); ++i)
    image.rgb[i] = uint32_t{bytes[3 * i]} << 16 | uint32_t{bytes[3 * i + 1]} << 8 | bytes[3 * i + 2];
  return image;
}

int GameState::Bombs() const {
  int n = 0;
  for (const auto& row : minefield)
    for (int cell : row) n += cell == 2 ? 1 : 0;
  return n;
}

namespace {

// A reader for the one JSON shape of the state dump: an object whose values are
// numbers, strings, booleans or arrays of arrays of numbers.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  // Takes the keys in any order, but an unknown or missing one is an error, so a change in the
  // dump's format shows up at once. If a key comes twice, the later value stays.
  GameState Read() {
    GameState s;
    std::map<std::string, bool> seen;
    Expect('{');
    bool first = true;
    while (!Peek('}')) {
      // Each member after the first needs a comma before it. A comma just before the closing brace
      // fails too, because a key must follow it.
      if (!first) Expect(',');
      first = false;
      std::string key = String();
      Expect(':');
      seen[key] = true;
      if (key == "Minefield") {
        Expect('[');
        // The size is fixed at 17 rows of 23: a shorter array fails at the missing comma, a longer
        // one at the closing bracket.
        for (int r = 0; r < 17; ++r) {
          if (r > 0) Expect(',');
          Expect('[');
          for (int c = 0; c < 23; ++c) {
            if (c > 0) Expect(',');
            s.minefield[r][c] = static_cast<int>(Number());
          }
          Expect(']');
        }
        Expect(']');
      } else if (key == "TankRow") {
        s.tank_row = static_cast<int>(Number());
      } else if (key == "TankCol") {
        s.tank_col = static_cast<int>(Number());
      } else if (key == "TankX") {
        s.tank_x = static_cast<int>(Number());
      } else if (key == "TankY") {
        s.tank_y = static_cast<int>(Number());
      } else if (key == "SmallCells") {
        s.small_cells = static_cast<int>(Number());
      } else if (key == "ZoneMode") {
        s.zone_mode = String();
      } else if (key == "SkillLetter") {
        s.skill_letter = String();
      } else if (key == "PrizeShown") {
        s.prize_shown = Bool();
      } else if (key == "BombsNear") {
        s.bombs_near = static_cast<int>(Number());
      } else if (key == "PrevBombsNear") {
        s.prev_bombs_near = static_cast<int>(Number());
      } else if (key == "FmPresent") {
        s.fm_present = Bool();
      } else if (key == "RandomSeed") {
        s.random_seed = static_cast<uint32_t>(Number());
      } else {
        Fail("unknown key " + key);
      }
    }
    Expect('}');
    for (const char* k : {"Minefield", "TankRow", "TankCol", "TankX", "TankY", "SmallCells", "ZoneMode", "SkillLetter",
                          "PrizeShown", "BombsNear", "PrevBombsNear", "FmPresent", "RandomSeed"})
      if (!seen.count(k)) Fail(std::string("missing key ") + k);
    SkipSpace();
    if (pos_ != text_.size()) Fail("text after the object");
    return s;
  }

 private:
  // Being marked noreturn lets Bool end in a call to it without returning a value.
  [[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("state JSON at offset " + std::to_string(pos_) + ": " + what);
  }
  void SkipSpace() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' || text_[pos_] == '\t'))
      ++pos_;
  }
  // Skips white space for good but leaves the character itself unread; at the end of the text the
  // answer is false.
  bool Peek(char c) {
    SkipSpace();
    return pos_ < text_.size() && text_[pos_] == c;
  }
  void Expect(char c) {
    if (!Peek(c)) Fail(std::string("expected '") + c + "'");
    ++pos_;
  }
  std::string String() {
    Expect('"');
    std::string s;
    while (pos_ < text_.size() && text_[pos_] != '"') {
      char c = text_[pos_++];
      if (c == '\\') {
        if (pos_ >= text_.size()) Fail("bad escape");
        char e = text_[pos_++];
        if (e == 'u') {
          if (pos_ + 4 > text_.size()) Fail("bad escape");
          s += static_cast<char>(std::stoi(std::string(text_.substr(pos_, 4)), nullptr, 16));
          pos_ += 4;
        } else {
          s += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        }
      } else {
        s += c;
      }
    }
    // The loop also stops at the end of the text, so this is where an unterminated string is
    // caught.
    Expect('"');
    return s;
  }
  // Whole numbers only: for 1.5 it stops at the point, and the caller's next Expect fails there.
  // The wide type holds every 32-bit seed, up to 4294967295, before it is narrowed.
  long long Number() {
    SkipSpace();
    size_t start = pos_;
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
    // Refuses an empty run of digits and a lone minus, which std::stoll could not convert.
    if (pos_ == start || (pos_ == start + 1 && text_[start] == '-')) Fail("expected a number");
    return std::stoll(std::string(text_.substr(start, pos_ - start)));
  }
  bool Bool() {
    SkipSpace();
    if (text_.substr(pos_, 4) == "true") {
      pos_ += 4;
      return true;
    }
    if (text_.substr(pos_, 5) == "false") {
      pos_ += 5;
      return false;
    }
    Fail("expected true or false");
  }

  // Only a view: the text must outlive the reader, as it does in ParseState, where the reader
  // lasts for one expression.
  std::string_view text_;
  size_t pos_ = 0;
};

double Millis(const std::string& word, const fs::path& path, size_t line) {
  size_t used = 0;
  double ms = 0;
  try {
    ms = std::stod(word, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // The whole word must be used up: "12.5x" stops after 4 of 5 characters and is refused. An empty
  // word needs its own test, because there both counts are 0.
  if (used != word.size() || word.empty())
    throw std::runtime_error(path.string() + " line " + std::to_string(line) + ": bad time " + word);
  return ms;
}

}  // namespace

GameState ParseState(std::string_view json) { return JsonReader(json).Read(); }

GameState ReadState(const fs::path& path) {
  try {
    return ParseState(ReadFile(path));
  } catch (const std::runtime_error& e) {
    // The reader knows only the offset in the text, so the file's name is added here.
    throw std::runtime_error(path.string() + ": " + e.what());
  }
}

std::vector<OplWrite> ReadOplLog(const fs::path& path) {
  std::vector<OplWrite> writes;
  std::vector<std::string> lines = SplitLines(ReadFile(path));
  for (size_t i = 0; i < lines.size(); ++i) {
    std::istringstream words(lines[i]);
    std::string ms, reg, value, extra;
    words >> ms >> reg >> value;
    // A line must have exactly three words, the register and the value with two characters each;
    // reading a fourth word must fail.
    if (!words || (words >> extra) || reg.size() != 2 || value.size() != 2)
      throw std::runtime_error(path.string() + " line " + std::to_string(i + 1) + ": bad OPL write");
    writes.push_back({Millis(ms, path, i + 1), std::stoi(reg, nullptr, 16), std::stoi(value, nullptr, 16)});
  }
  return writes;
}

std::vector<ToneEvent> ReadToneLog(const fs::path& path) {
  std::vector<ToneEvent> tones;
  std::vector<std::string> lines = SplitLines(ReadFile(path));
  for (size_t i = 0; i < lines.size(); ++i) {
    std::istringstream words(lines[i]);
    std::string ms, what, extra;
    words >> ms >> what;
    ToneEvent t;
    t.ms = Millis(ms, path, i + 1);
    // An "on" line needs a frequency and nothing after it. If either check fails, the next branch
    // throws, since the word is not "off"; a good "off" line leaves hz at 0.
    if (what == "on" && (words >> t.hz) && !(words >> extra)) {
      t.on = true;
    } else if (what != "off" || (words >> extra)) {
      throw std::runtime_error(path.string() + " line " + std::to_string(i + 1) + ": bad tone line");
    }
    tones.push_back(t);
  }
  return tones;
}

Wav ReadWav(const fs::path& path) {
  std::string bytes = ReadFile(path);
  auto u16 = [&](size_t at) {
    // Little-endian. The casts to uint8_t keep bytes from 0x80 up from being sign-extended and
    // spoiling the upper bits.
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
  };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  // 44 bytes is the least a PCM file can have: 12 for the RIFF header, 24 for the format chunk and
  // 8 for the data chunk's header.
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
    throw std::runtime_error(path.string() + ": not a WAV file");
  Wav wav;
  size_t at = 12;
  bool have_format = false;
  while (at + 8 <= bytes.size()) {
    std::string id = bytes.substr(at, 4);
    size_t size = u32(at + 4);
    size_t body = at + 8;
    if (body + size > bytes.size()) throw std::runtime_error(path.string() + ": truncated chunk " + id);
    if (id == "fmt ") {
      if (u16(body) != 1) throw std::runtime_error(path.string() + ": not PCM");
      wav.channels = static_cast<int>(u16(body + 2));
      wav.rate = static_cast<int>(u32(body + 4));
      wav.bits = static_cast<int>(u16(body + 14));
      have_format = true;
    } else if (id == "data") {
      // The format must come before the data, because the samples are decoded on the spot as
      // 16-bit values.
      if (!have_format || wav.bits != 16) throw std::runtime_error(path.string() + ": not 16-bit PCM");
      wav.samples.resize(size / 2);
      // Samples stay in file order, so with more than one channel they are interleaved.
      for (size_t i = 0; i < wav.samples.size(); ++i) wav.samples[i] = static_cast<int16_t>(u16(body + 2 * i));
      return wav;
    }
    // Chunks start at even offsets, so an odd size is followed by a pad byte: a 5-byte chunk at 12
    // puts the next one at 26. Chunks of other kinds are skipped this way.
    at = body + size + (size & 1);
  }
  throw std::runtime_error(path.string() + ": no data chunk");
}

}  // namespace test
