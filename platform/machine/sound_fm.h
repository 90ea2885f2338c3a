// The FM channel as heard: AdPlug's Nuked OPL3 emulator run at the chip's own
// sample rate (49716 Hz, its 14.318 MHz clock over 288) and brought to the output
// rate by a windowed-sinc resampler, so that pitches and envelope times are the
// chip's exactly and nothing above the output's Nyquist frequency folds back.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CNemuopl;

namespace machine {

class FmSynth {
 public:
  static constexpr int NativeRate = 49716;
  // Chip samples either side of an output sample that make it up.
  static constexpr int HalfWidth = 16;

  explicit FmSynth(int rate);
  ~FmSynth();
  FmSynth(const FmSynth&) = delete;
  FmSynth& operator=(const FmSynth&) = delete;

  // The chip sample of a time offset in nanoseconds, rounded.
  static uint64_t NativeSampleAt(uint64_t ns);
  // Chip samples made so far; a write takes effect from this sample on.
  uint64_t Position() const { return position_; }
  void Write(uint8_t reg, uint8_t value);
  // Makes chip samples up to native (exclusive).
  void AdvanceTo(uint64_t native);
  // The chip samples output sample k needs (exclusive end).
  uint64_t NeededFor(uint64_t k) const;
  // Output sample k, in increasing k; requires Position() >= NeededFor(k).
  double Output(uint64_t k);

 private:
  using Row = std::array<double, 2 * HalfWidth>;
  static constexpr int Phases = 256;

  int rate_;
  std::vector<Row> kernel_;  // Phases + 1 rows
  std::vector<Row> slope_;   // Phases rows: kernel_[p + 1] - kernel_[p], for the interpolation
  std::unique_ptr<CNemuopl> chip_;
  uint64_t position_ = 0;
  // Chip samples by index, mono; the first 2 * HalfWidth - 1 of every turn are kept
  // once more past its end, so that a sample's taps lie side by side.
  std::vector<double> ring_;
  size_t mask_;
  std::vector<short> stereo_;
};

}  // namespace machine
