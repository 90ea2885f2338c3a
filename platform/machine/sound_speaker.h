// The PC speaker as heard: a square wave of 1193181 / divisor Hz, phase-continuous
// across frequency changes, band-limited by building every edge from a windowed-sinc
// step, so that tones near and above the Nyquist frequency do not alias.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace machine {

constexpr uint32_t PitClockHz = 1193181;

class SpeakerSynth {
 public:
  // Half the length of an edge, in samples: output lags the edges by this much, so
  // the synthesizer has to be advanced that far ahead of the samples it hands out.
  static constexpr int EdgeHalfWidth = 16;

  explicit SpeakerSynth(int rate, double amplitude);

  // Edges up to sample `to` (exclusive) with the current tone.
  void AdvanceTo(uint64_t to);
  uint64_t Position() const { return position_; }
  // Changes take effect at Position().
  void On(uint16_t divisor);
  void Off();

  // The next output sample; requires Position() >= next sample + EdgeHalfWidth.
  double Next();

 private:
  void AddEdge(double t, double step);
  void SetLevel(double level, double t);

  int rate_;
  double amplitude_;
  bool on_ = false;
  bool high_ = false;
  double level_ = 0;        // level of the ideal square wave now
  double half_period_ = 0;  // samples
  double to_edge_ = 0;      // samples from position_ to the next edge
  uint64_t position_ = 0;   // edges before this sample are placed
  uint64_t next_out_ = 0;
  double integrator_ = 0;
  std::vector<double> deltas_;  // ring of level changes per sample, indexed by sample
  size_t mask_ = 0;
};

}  // namespace machine
