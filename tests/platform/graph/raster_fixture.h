// A switched-on machine in graphics mode, and ways to look at what was drawn.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>

#include "platform/graph/graph.h"
#include "platform/machine/frame_buffer.h"
#include "tests/support/test_host.h"

namespace graph_test {

using Pixel = std::pair<int, int>;  // x, y
using PixelSet = std::set<Pixel>;

// Enters graphics mode before each test and reads the frame buffer back as sets of coordinates or
// as counts. The readers compare stored indices, not the colors shown, so a changed background
// color does not affect them.
class RasterTest : public test::MachineTest {
 protected:
  void SetUp() override {
    test::MachineTest::SetUp();
    int16_t driver = Detect, mode = 0;
    InitGraph(driver, mode, "");
  }

  // A live view, not a copy: it shows later drawing too.
  const machine::FrameBuffer& Screen() { return M().screen; }

  // Every pixel that is not index 0.
  PixelSet Lit() {
    PixelSet out;
    for (int y = 0; y < machine::ScreenHeight; ++y)
      for (int x = 0; x < machine::ScreenWidth; ++x)
        if (Screen().At(x, y) != 0) out.insert({x, y});
    return out;
  }

  PixelSet PixelsOf(int color) {
    PixelSet out;
    for (int y = 0; y < machine::ScreenHeight; ++y)
      for (int x = 0; x < machine::ScreenWidth; ++x)
        if (Screen().At(x, y) == color) out.insert({x, y});
    return out;
  }

  int CountOf(int color) {
    int n = 0;
    for (uint8_t p : Screen().pixels) n += p == color;
    return n;
  }
};

// Does not clip, so the result may hold negative or off-screen coordinates.
inline PixelSet Shifted(const PixelSet& s, int dx, int dy) {
  PixelSet out;
  for (auto [x, y] : s) out.insert({x + dx, y + dy});
  return out;
}

// a is passed by value, so the caller's set stays unchanged.
inline PixelSet Union(PixelSet a, const PixelSet& b) {
  a.insert(b.begin(), b.end());
  return a;
}

}  // namespace graph_test
