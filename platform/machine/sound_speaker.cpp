#include "platform/machine/sound_speaker.h"

#include <array>
#include <cmath>
#include <numbers>

#include "platform/machine/sound_kernel.h"

namespace machine {

namespace {

constexpr int Taps = 2 * SpeakerSynth::EdgeHalfWidth + 1;
constexpr int Phases = 256;
using EdgeRow = std::array<double, Taps>;

// For an edge at fraction f of a sample past sample i, row f holds the change of
// the band-limited unit step at sample i - W + 1 + k, k = 0 .. 2W: a
// Kaiser-windowed sinc low-pass with its cut-off below the Nyquist frequency,
// integrated. Each row sums to exactly 1, so edges never leave a DC error behind.
const std::vector<EdgeRow>& EdgeTable() {
  static const std::vector<EdgeRow> table = [] {
    constexpr int W = SpeakerSynth::EdgeHalfWidth;
    constexpr double Cutoff = 0.43;  // of the sample rate
    constexpr double Beta = 7.0;
    constexpr int Fine = 16;  // integration steps per table phase
    // Step response sampled every 1 / Phases of a sample from -W to W.
    constexpr int Points = 2 * W * Phases;
    std::vector<double> step(Points + 1, 0.0);
    double sum = 0;
    auto impulse = [&](double x) { return 2 * Cutoff * KaiserSinc(x, W, Cutoff, Beta); };
    const double dx = 1.0 / (Phases * Fine);
    for (int p = 0; p < Points; ++p) {
      for (int j = 0; j < Fine; ++j) {
        double x = -W + (p * Fine + j + 0.5) * dx;
        sum += impulse(x) * dx;
      }
      step[p + 1] = sum;
    }
    for (double& s : step) s /= sum;
    auto step_at = [&](int at) {  // step response at -W + at / Phases
      if (at <= 0) return 0.0;
      if (at >= Points) return 1.0;
      return step[at];
    };
    std::vector<EdgeRow> rows(Phases + 1);
    for (int p = 0; p <= Phases; ++p) {
      // Sample i - W + 1 + k lies k - W + 1 - f after the edge, k = 0 .. 2W.
      for (int k = 0; k < Taps; ++k) {
        int at = (k + 1) * Phases - p;
        rows[p][k] = step_at(at) - step_at(at - Phases);  // change from the sample before
      }
    }
    return rows;
  }();
  return table;
}

}  // namespace

SpeakerSynth::SpeakerSynth(int rate, double amplitude)
    : rate_(rate), amplitude_(amplitude), deltas_(4096, 0.0), mask_(4095) {
  EdgeTable();
}

void SpeakerSynth::AddEdge(double t, double step) {
  const auto& table = EdgeTable();
  double whole = std::floor(t);
  double phase = (t - whole) * Phases;
  int p = static_cast<int>(phase);
  if (p >= Phases) p = Phases - 1;
  double w = phase - p;
  const EdgeRow& a = table[p];
  const EdgeRow& b = table[p + 1];
  auto first = static_cast<int64_t>(whole) - EdgeHalfWidth + 1;
  for (int k = 0; k < Taps; ++k) {
    double d = step * (a[k] + w * (b[k] - a[k]));
    int64_t m = first + k;
    if (m < static_cast<int64_t>(next_out_)) {
      integrator_ += d;  // already handed out: only its effect on later samples remains
    } else {
      deltas_[static_cast<size_t>(m) & mask_] += d;
    }
  }
}

void SpeakerSynth::SetLevel(double level, double t) {
  if (level != level_) AddEdge(t, level - level_);
  level_ = level;
}

void SpeakerSynth::AdvanceTo(uint64_t to) {
  if (to <= position_) return;
  if (deltas_.size() < to - next_out_ + Taps + 1) {
    // Keep the ring large enough for everything placed but not yet handed out.
    size_t size = deltas_.size();
    while (size < to - next_out_ + Taps + 1) size *= 2;
    std::vector<double> grown(size, 0.0);
    for (uint64_t m = next_out_; m < next_out_ + deltas_.size(); ++m) grown[m & (size - 1)] = deltas_[m & mask_];
    deltas_ = std::move(grown);
    mask_ = size - 1;
  }
  if (on_) {
    double span = static_cast<double>(to - position_);
    double t = to_edge_;
    while (t < span) {
      high_ = !high_;
      SetLevel(high_ ? amplitude_ : -amplitude_, static_cast<double>(position_) + t);
      t += half_period_;
    }
    to_edge_ = t - span;
  }
  position_ = to;
}

void SpeakerSynth::On(uint16_t divisor) {
  if (divisor == 0) return;
  double half = static_cast<double>(rate_) * divisor / (2.0 * PitClockHz);
  if (on_) {
    to_edge_ *= half / half_period_;  // the same fraction of the cycle remains
  } else {
    on_ = true;
    high_ = true;
    to_edge_ = half;
    SetLevel(amplitude_, static_cast<double>(position_));
  }
  half_period_ = half;
}

void SpeakerSynth::Off() {
  if (!on_) return;
  on_ = false;
  SetLevel(0, static_cast<double>(position_));
}

double SpeakerSynth::Next() {
  double& d = deltas_[next_out_ & mask_];
  integrator_ += d;
  d = 0;
  ++next_out_;
  return integrator_;
}

}  // namespace machine
