// A field as the tests start it, without the intro: what start-up does before the
// first field (console, sound, the driver and the fonts, graphics, the tank images,
// the red background), then a new field; bombs laid by hand; the tank put on a cell.
// Called inside a running program, on whatever host the test attaches.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace test {

void StartFieldWithoutIntro(uint8_t small_cells, char zone_mode);
// Clears the field and lays these bombs (row, column) instead.
void LayBombs(const std::vector<std::pair<int, int>>& bombs);
// Puts the tank on a cell of the field now laid, at its cell's pixels.
void PutTankOn(std::pair<int, int> cell);

}  // namespace test
