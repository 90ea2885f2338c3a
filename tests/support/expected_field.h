// The minefield the generator must lay, worked out here from its definition, apart
// from the game's code: the seed from the clock's fields, one draw per bomb, rows
// top to bottom, then the zone and the three cells next to the start cleared.
//   uint32_t seed = test::SeedFromClock(t);
//   test::FieldGrid g = test::ExpectedField(seed, small_cells, zone);  // seed now past the draws
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/machine/machine.h"

namespace test {

using FieldGrid = std::array<std::array<int, 23>, 17>;

inline uint32_t SeedFromClock(const machine::TimeOfDay& t) {
  return static_cast<uint32_t>(t.minute) | static_cast<uint32_t>(t.hour) << 8 |
         static_cast<uint32_t>(t.hundredths) << 16 | static_cast<uint32_t>(t.second) << 24;
}

// The pixels the tank stands at on a cell (its image's top-left corner).
inline std::pair<int, int> TankPixels(int small_cells, int row, int col) {
  if (small_cells == 0) return {56 * col - 10, 56 * row - 42};
  return {28 * col + 16, 28 * row - 15};
}

// The field as laid, before the play loop's first pass: the start cell holds 1
// (visited) unless a draw put a bomb (2) on it.
inline FieldGrid ExpectedField(uint32_t& seed, int small_cells, char zone) {
  const int rows = small_cells == 0 ? 7 : 14, cols = small_cells == 0 ? 10 : 20, draws = small_cells == 0 ? 2 : 5;
  auto cell = [](FieldGrid& g, int r, int c) -> int& { return g[static_cast<size_t>(r)][static_cast<size_t>(c)]; };
  FieldGrid g{};
  cell(g, rows, cols) = 1;
  for (int r = 1; r <= rows; ++r)
    for (int i = 0; i < draws; ++i) {
      seed = seed * 134775813u + 1u;
      cell(g, r, static_cast<int>((uint64_t{seed} * static_cast<uint32_t>(cols)) >> 32) + 1) = 2;
    }
  if (zone == 'N') {
    for (int c = 1; c <= cols; ++c) cell(g, 1, c) = 0;
  } else {
    cell(g, 1, 1) = cell(g, 1, 2) = cell(g, 2, 1) = cell(g, 2, 2) = 0;
  }
  cell(g, rows - 1, cols) = 0;
  cell(g, rows, cols - 1) = 0;
  cell(g, rows - 1, cols - 1) = 0;
  return g;
}

}  // namespace test
