// Cost of one OutTextXY of a full 40-character line: in Triplex at size 7 (the
// title's style) and in the 8x8 font at size 2 (the status bar's).
#include <benchmark/benchmark.h>

#include "platform/graph/bgi_blocks.h"
#include "platform/graph/graph.h"
#include "platform/pc/power_on.h"

namespace {

constexpr const char* Line40 = "TRY TO OVERCOME SEVERAL MINEFIELDS 12345";

void Prepare(int font, int size) {
  PowerOn();
  for (const EmbeddedBlock* b : {&GothicFontBlock, &SansSerifFontBlock, &SmallFontBlock, &TriplexFontBlock})
    RegisterBGIfont(b->data);
  int16_t driver = Detect, mode = 0;
  InitGraph(driver, mode, "");
  SetTextStyle(font, 0, size);
}

void BM_OutTextTriplexSize7(benchmark::State& state) {
  Prepare(TriplexFont, 7);
  int color = 0;
  for (auto _ : state) {
    SetColor(LightBlue + (color++ % 6));
    OutTextXY(0, 200, Line40);
  }
}
BENCHMARK(BM_OutTextTriplexSize7);

void BM_OutTextBitmapSize2(benchmark::State& state) {
  Prepare(DefaultFont, 2);
  int color = 0;
  for (auto _ : state) {
    SetColor(LightBlue + (color++ % 6));
    OutTextXY(0, 440, Line40);
  }
}
BENCHMARK(BM_OutTextBitmapSize2);

}  // namespace

BENCHMARK_MAIN();
