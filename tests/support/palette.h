// How a viewer sees the 16 colors in zemk-replay's screenshots: the standard
// EGA/VGA palette as 0xRRGGBB.
#pragma once

#include <array>
#include <cstdint>

#include "platform/graph/graph.h"

namespace test {

constexpr std::array<uint32_t, 16> StandardRgb = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                                  0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                                  0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The color (Black to White) as the screenshot shows it.
constexpr uint32_t Rgb(int color) { return StandardRgb[static_cast<size_t>(color)]; }

}  // namespace test
