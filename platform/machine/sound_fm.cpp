#include "platform/machine/sound_fm.h"

#include <adplug/nemuopl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "platform/machine/sound_kernel.h"

namespace machine {

namespace {

constexpr int Taps = 2 * FmSynth::HalfWidth;
constexpr size_t Chunk = 512;
constexpr size_t RingSize = 8192;

}  // namespace

// Row f (an output sample f / Phases of a chip sample past chip sample i) weighs chip
// samples i - W + 1 + j, j = 0 .. 2W - 1: a Kaiser-windowed sinc low-pass at 22 kHz
// (or a little below the output's Nyquist frequency), each row summing to 1.
FmSynth::FmSynth(int rate)
    : rate_(rate),
      kernel_(Phases + 1),
      slope_(Phases),
      chip_(std::make_unique<CNemuopl>(NativeRate)),
      ring_(RingSize + Taps - 1, 0.0),
      mask_(RingSize - 1),
      stereo_(2 * Chunk) {
  constexpr int W = HalfWidth;
  constexpr double Beta = 8.0;
  const double cutoff = std::min(22000.0, 0.46 * rate) / NativeRate;  // of the chip rate
  for (int p = 0; p <= Phases; ++p) {
    double sum = 0;
    for (int j = 0; j < Taps; ++j) {
      double x = (j - W + 1) - static_cast<double>(p) / Phases;
      kernel_[p][j] = KaiserSinc(x, W, cutoff, Beta);
      sum += kernel_[p][j];
    }
    for (double& v : kernel_[p]) v /= sum;
  }
  for (int p = 0; p < Phases; ++p)
    for (int j = 0; j < Taps; ++j) slope_[p][j] = kernel_[p + 1][j] - kernel_[p][j];
  // At its own rate the emulator hands out one chip sample per sample asked for.
  chip_->init();
}

FmSynth::~FmSynth() = default;

uint64_t FmSynth::NativeSampleAt(uint64_t ns) {
  constexpr uint64_t NsPerSecond = 1'000'000'000;
  return ns / NsPerSecond * NativeRate + ((ns % NsPerSecond) * NativeRate + NsPerSecond / 2) / NsPerSecond;
}

void FmSynth::Write(uint8_t reg, uint8_t value) { chip_->write(reg, value); }

void FmSynth::AdvanceTo(uint64_t native) {
  while (position_ < native) {
    auto n = static_cast<size_t>(std::min<uint64_t>(native - position_, Chunk));
    // CNemuopl writes interleaved stereo: two values per sample.
    chip_->update(stereo_.data(), static_cast<int>(n));
    for (size_t i = 0; i < n; ++i) {
      const size_t at = (position_ + i) & mask_;
      ring_[at] = (stereo_[2 * i] + stereo_[2 * i + 1]) / 2.0;
      if (at < Taps - 1) ring_[RingSize + at] = ring_[at];
    }
    position_ += n;
  }
}

uint64_t FmSynth::NeededFor(uint64_t k) const {
  uint64_t centre = k * NativeRate / static_cast<uint64_t>(rate_);
  return centre + HalfWidth + 1;
}

double FmSynth::Output(uint64_t k) {
  const uint64_t scaled = k * NativeRate;
  const uint64_t centre = scaled / static_cast<uint64_t>(rate_);
  const double phase = static_cast<double>(scaled % static_cast<uint64_t>(rate_)) / rate_ * Phases;
  auto p = static_cast<int>(phase);
  const double w = phase - p;
  const Row& a = kernel_[p];
  const Row& d = slope_[p];
  double sum = 0;
  const int64_t first = static_cast<int64_t>(centre) - HalfWidth + 1;
  if (first < 0) {
    for (int j = 0; j < Taps; ++j) {
      const int64_t i = first + j;
      if (i < 0) continue;  // before the first chip sample: silence
      sum += ring_[static_cast<size_t>(i) & mask_] * (a[j] + w * d[j]);
    }
    return sum;
  }
  const double* taps = &ring_[static_cast<size_t>(first) & mask_];
  for (int j = 0; j < Taps; ++j) sum += taps[j] * (a[j] + w * d[j]);
  return sum;
}

}  // namespace machine
