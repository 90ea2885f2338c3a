// The VGA screen: 640 x 480 color indices and the palette entry of index 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace machine {

constexpr int ScreenWidth = 640;
constexpr int ScreenHeight = 480;

// Standard EGA/VGA colors as 0xRRGGBB.
constexpr std::array<uint32_t, 16> StandardColors = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                                     0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                                     0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

struct FrameBuffer {
  std::array<uint8_t, ScreenWidth * ScreenHeight> pixels{};
  uint8_t background = 0;  // standard color shown for index 0
  uint64_t changes = 0;    // grows on every change a viewer could see
  uint64_t drawn = 0;      // pixels changed one by one (a clear or a new background not counted)
  // For each row, the value of `changes` at its last change, so a viewer can tell
  // which rows changed since it last looked.
  std::array<uint64_t, ScreenHeight> row_changed{};

  static bool OnScreen(int x, int y) { return x >= 0 && y >= 0 && x < ScreenWidth && y < ScreenHeight; }
  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y * ScreenWidth + x)]; }
  void Set(int x, int y, uint8_t index) {
    uint8_t& p = pixels[static_cast<size_t>(y * ScreenWidth + x)];
    if (p != index) {
      p = index;
      row_changed[static_cast<size_t>(y)] = ++changes;
      ++drawn;
    }
  }
  void Clear() {
    pixels.fill(0);
    row_changed.fill(++changes);
  }
  void SetBackground(uint8_t color) {
    if (background != color) {
      background = color;
      ++changes;
    }
  }
  // The color a viewer sees at a pixel, as 0xRRGGBB.
  uint32_t Rgb(int x, int y) const {
    uint8_t i = At(x, y);
    return StandardColors[i == 0 ? background : i];
  }
};

}  // namespace machine
