// Cost of the rasteriser's heavy operations: a flood fill of the whole screen,
// the board's fill around its grid at both cell sizes, and the thick grid lines.
#include <benchmark/benchmark.h>

#include "platform/graph/graph.h"
#include "platform/pc/power_on.h"

namespace {

void StartGraphics() {
  PowerOn();
  int16_t driver = Detect, mode = 0;
  InitGraph(driver, mode, "");
}

// The board's grid in thick light red, as a new field draws it.
void DrawGrid(bool small_cells) {
  SetColor(LightRed);
  SetLineStyle(0, 0, 3);
  const int pitch = small_cells ? 28 : 56;
  const int rows = small_cells ? 14 : 7;
  const int cols = small_cells ? 20 : 10;
  for (int i = 0; i <= rows; ++i) Line(46, 14 + pitch * i, 606, 14 + pitch * i);
  for (int i = small_cells ? 2 : 1; i <= cols + (small_cells ? 2 : 1); ++i)
    Line(pitch * i - 10, 14, pitch * i - 10, 407);
  if (small_cells) Line(45, 14, 45, 407);
}

// Every iteration repaints all 640 x 480 pixels: the colors alternate, and a
// fill crosses pixels of any color but the border's.
void BM_FloodFillWholeScreen(benchmark::State& state) {
  StartGraphics();
  int k = 0;
  for (auto _ : state) {
    SetFillStyle(SolidFill, (k++ & 1) ? LightBlue : Blue);
    FloodFill(639, 479, LightRed);
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_FloodFillWholeScreen)->Unit(benchmark::kMicrosecond);

void FieldFill(benchmark::State& state, bool small_cells) {
  StartGraphics();
  DrawGrid(small_cells);
  int k = 0;
  for (auto _ : state) {
    SetFillStyle(SolidFill, (k++ & 1) ? LightBlue : Blue);
    FloodFill(639, 479, LightRed);
  }
}
void BM_FloodFillAroundLargeCellGrid(benchmark::State& state) { FieldFill(state, false); }
void BM_FloodFillAroundSmallCellGrid(benchmark::State& state) { FieldFill(state, true); }
BENCHMARK(BM_FloodFillAroundLargeCellGrid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloodFillAroundSmallCellGrid)->Unit(benchmark::kMicrosecond);

void BM_ThickSmallCellGridLines(benchmark::State& state) {
  StartGraphics();
  for (auto _ : state) DrawGrid(true);
}
BENCHMARK(BM_ThickSmallCellGridLines)->Unit(benchmark::kMicrosecond);

// A face-sized disc: circle outline and the fill inside it.
void BM_CircleAndFill(benchmark::State& state) {
  StartGraphics();
  int k = 0;
  for (auto _ : state) {
    SetColor(Yellow);
    Circle(320, 240, 50);
    SetFillStyle(SolidFill, (k++ & 1) ? Green : LightBlue);
    FloodFill(320, 240, Yellow);
  }
}
BENCHMARK(BM_CircleAndFill)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
