// Readers for zemk-replay's output files, for scenario tests.
//
//   test::Image shot = test::ReadPng(run.Path("a.png"));     // 640 x 480, 0xRRGGBB
//   EXPECT_EQ(shot.At(320, 240), 0xAA0000u);
//   test::GameState s = test::ReadState(run.Path("s.json"));  // --state dump
//   EXPECT_EQ(s.minefield[7][10], 1);  EXPECT_EQ(s.skill_letter, "A");
//   std::vector<test::OplWrite> opl = test::ReadOplLog(run.Path("opl.txt"));
//   std::vector<test::ToneEvent> tones = test::ReadToneLog(run.Path("tones.txt"));
//   test::Wav wav = test::ReadWav(run.Path("run.wav"));
//
// A file that is missing or not of the expected shape throws std::runtime_error
// naming the file, so the test fails with that message.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace test {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;  // row by row, 0xRRGGBB
  uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y * width + x)]; }
  // Pixels of the color within the rectangle (x1, y1)-(x2, y2), corners included.
  int Count(uint32_t color, int x1, int y1, int x2, int y2) const;
  int Count(uint32_t color) const { return Count(color, 0, 0, width - 1, height - 1); }
};
Image ReadPng(const std::filesystem::path& path);

// The --state dump.
struct GameState {
  std::array<std::array<int, 23>, 17> minefield{};  // [row][column], cell codes
  int tank_row = 0, tank_col = 0, tank_x = 0, tank_y = 0;
  int small_cells = 0;
  std::string zone_mode;     // "N", "Z" or "" (code 0)
  std::string skill_letter;  // "A" to "D" or ""
  bool prize_shown = false;
  int bombs_near = 0, prev_bombs_near = 0;
  bool fm_present = false;
  uint32_t random_seed = 0;
  int Bombs() const;  // cells holding the bomb code 2
};
GameState ParseState(std::string_view json);
GameState ReadState(const std::filesystem::path& path);

struct OplWrite {
  double ms = 0;
  int reg = 0, value = 0;
};
std::vector<OplWrite> ReadOplLog(const std::filesystem::path& path);

struct ToneEvent {
  double ms = 0;
  bool on = false;
  int hz = 0;  // 0 for "off"
};
std::vector<ToneEvent> ReadToneLog(const std::filesystem::path& path);

struct Wav {
  int rate = 0;
  int channels = 0;
  int bits = 0;
  std::vector<int16_t> samples;
};
Wav ReadWav(const std::filesystem::path& path);

}  // namespace test
