#include "tests/support/sound_analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace test {

namespace {

constexpr double Pi = std::numbers::pi;

std::vector<double> HannWindowed(std::span<const int16_t> samples, double& window_sum) {
  std::vector<double> x(samples.size());
  window_sum = 0;
  const double n = static_cast<double>(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    double w = 0.5 - 0.5 * std::cos(2 * Pi * (static_cast<double>(i) + 0.5) / n);
    window_sum += w;
    x[i] = w * samples[i];
  }
  return x;
}

double Magnitude(const std::vector<double>& x, double window_sum, int rate, double hz) {
  // A rotating phasor, renormalised now and then against rounding.
  const double step = 2 * Pi * hz / rate;
  const std::complex<double> turn(std::cos(step), std::sin(step));
  std::complex<double> phasor(1, 0), sum(0, 0);
  for (size_t i = 0; i < x.size(); ++i) {
    sum += x[i] * phasor;
    phasor *= turn;
    if ((i & 1023) == 1023) phasor /= std::abs(phasor);
  }
  return 2 * std::abs(sum) / window_sum;
}

void Fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    double angle = -2 * Pi / static_cast<double>(len);
    std::complex<double> w_len(std::cos(angle), std::sin(angle));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w(1, 0);
      for (size_t k = 0; k < len / 2; ++k) {
        std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= w_len;
      }
    }
  }
}

}  // namespace

double SpectrumMagnitude(std::span<const int16_t> samples, int rate, double hz) {
  if (samples.empty()) return 0;
  double window_sum = 0;
  std::vector<double> x = HannWindowed(samples, window_sum);
  return Magnitude(x, window_sum, rate, hz);
}

double FundamentalFrequency(std::span<const int16_t> samples, int rate, double min_hz, double max_hz) {
  if (samples.size() < 64) return 0;
  double window_sum = 0;
  std::vector<double> x = HannWindowed(samples, window_sum);
  // Coarse peaks from a zero-padded FFT with bins at most 1/4 of the window's resolution.
  size_t n = 1;
  while (n < 4 * x.size()) n *= 2;
  std::vector<std::complex<double>> spectrum(n);
  std::copy(x.begin(), x.end(), spectrum.begin());
  Fft(spectrum);
  const double bin_hz = static_cast<double>(rate) / static_cast<double>(n);
  auto first = static_cast<size_t>(std::max(1.0, std::ceil(min_hz / bin_hz)));
  auto last = std::min(n / 2 - 1, static_cast<size_t>(max_hz / bin_hz));
  std::vector<double> mag(n / 2 + 1);
  for (size_t k = 0; k <= n / 2; ++k) mag[k] = std::abs(spectrum[k]);
  double strongest = 0;
  for (size_t k = first; k <= last; ++k) strongest = std::max(strongest, mag[k]);
  if (strongest <= 0) return 0;
  size_t peak = 0;
  for (size_t k = std::max<size_t>(first, 1); k <= last && k + 1 < mag.size(); ++k) {
    if (mag[k] >= 0.25 * strongest && mag[k] >= mag[k - 1] && mag[k] >= mag[k + 1]) {
      peak = k;
      break;
    }
  }
  if (peak == 0) return 0;
  // Golden-section search for the maximum within a bin either side.
  double lo = (static_cast<double>(peak) - 1) * bin_hz, hi = (static_cast<double>(peak) + 1) * bin_hz;
  const double g = (std::sqrt(5.0) - 1) / 2;
  double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
  double fa = Magnitude(x, window_sum, rate, a), fb = Magnitude(x, window_sum, rate, b);
  while (hi - lo > 1e-4) {
    if (fa > fb) {
      hi = b;
      b = a;
      fb = fa;
      a = hi - g * (hi - lo);
      fa = Magnitude(x, window_sum, rate, a);
    } else {
      lo = a;
      a = b;
      fa = fb;
      b = lo + g * (hi - lo);
      fb = Magnitude(x, window_sum, rate, b);
    }
  }
  return (lo + hi) / 2;
}

namespace {

// A second-order Butterworth high-pass, run forward in time or backward. Run
// forward, the jump a key-off leaves does not reach back into the tone; run
// backward, the start of the tone does not reach into it either.
std::vector<double> HighPass(std::span<const int16_t> samples, int rate, double cutoff_hz, bool forward) {
  const double k = std::tan(Pi * cutoff_hz / rate);
  const double q = std::numbers::sqrt2 / 2;
  const double norm = 1 / (1 + k / q + k * k);
  const double b0 = norm, b1 = -2 * norm, b2 = norm;
  const double a1 = 2 * (k * k - 1) * norm, a2 = (1 - k / q + k * k) * norm;
  const size_t n = samples.size();
  std::vector<double> y(n);
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (size_t j = 0; j < n; ++j) {
    size_t i = forward ? j : n - 1 - j;
    double x0 = samples[i];
    y[i] = b0 * x0 + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x0;
    y2 = y1;
    y1 = y[i];
  }
  return y;
}

// Where the amplitude of the fundamental over a sliding window of whole cycles
// crosses half its steady value: within a few cycles of the truth.
ToneSpan CoarseToneSpan(const std::vector<double>& samples, int rate, double hz) {
  ToneSpan span;
  // Whole cycles covering at least 20 ms, long enough to even out the beat of the
  // chip's aliases with a very high tone.
  const double period = rate / hz;
  const double cycles = std::ceil(0.02 * rate / period);
  const auto window = std::max<size_t>(1, static_cast<size_t>(std::lround(cycles * period)));
  const size_t n = samples.size();
  // Running sums of the samples turned by the tone's phase.
  std::vector<std::complex<double>> prefix(n + 1);
  const double step = 2 * Pi * hz / rate;
  for (size_t i = 0; i < n; ++i) {
    double phase = step * static_cast<double>(i);
    prefix[i + 1] = prefix[i] + samples[i] * std::complex<double>(std::cos(phase), -std::sin(phase));
  }
  // amplitude[i]: the fundamental over the window centred at sample i - 1/2, silence
  // assumed beyond both ends.
  const size_t half = window / 2;
  const size_t count = n + 1;
  std::vector<double> amplitude(count);
  for (size_t i = 0; i < count; ++i) {
    size_t from = i > half ? i - half : 0;
    size_t to = std::min(n, i + (window - half));
    amplitude[i] = 2 * std::abs(prefix[to] - prefix[from]) / static_cast<double>(window);
  }
  double peak = *std::max_element(amplitude.begin(), amplitude.end());
  if (peak <= 0) return span;
  std::vector<double> loud;
  for (double a : amplitude)
    if (a > 0.5 * peak) loud.push_back(a);
  std::nth_element(loud.begin(), loud.begin() + static_cast<std::ptrdiff_t>(loud.size() / 2), loud.end());
  const double mid = 0.5 * loud[loud.size() / 2];
  const double centre = -0.5;
  auto crossing = [&](size_t i) {  // between amplitude[i - 1] and amplitude[i]
    double f = (mid - amplitude[i - 1]) / (amplitude[i] - amplitude[i - 1]);
    return (static_cast<double>(i) - 1 + f + centre) / rate;
  };
  size_t rise = 1;
  while (rise < count && !(amplitude[rise - 1] < mid && amplitude[rise] >= mid)) ++rise;
  if (rise >= count) {
    if (amplitude[0] < mid) return span;
    span.onset_s = 0;  // sounding from the start
    rise = 0;
  } else {
    span.onset_s = crossing(rise);
  }
  size_t fall = count - 1;
  while (fall > rise && !(amplitude[fall - 1] >= mid && amplitude[fall] < mid)) --fall;
  span.offset_s = fall > rise ? crossing(fall) : static_cast<double>(n) / rate;
  return span;
}

// Where the energy over a short window of whole cycles (at least 1 ms) first rises
// through half its steady value and last falls through it.
ToneSpan EnergySpan(const std::vector<double>& y, int rate, double hz) {
  ToneSpan span;
  const double period = rate / hz;
  const auto window = std::max<size_t>(1, static_cast<size_t>(std::lround(std::ceil(0.001 * rate / period) * period)));
  const size_t n = y.size();
  std::vector<double> prefix(n + 1, 0.0);
  for (size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + y[i] * y[i];
  const size_t half = window / 2;
  std::vector<double> energy(n + 1);
  for (size_t i = 0; i <= n; ++i) {
    size_t from = i > half ? i - half : 0;
    size_t to = std::min(n, i + (window - half));
    energy[i] = (prefix[to] - prefix[from]) / static_cast<double>(window);
  }
  double peak = *std::max_element(energy.begin(), energy.end());
  if (peak <= 0) return span;
  std::vector<double> loud;
  for (double e : energy)
    if (e > 0.5 * peak) loud.push_back(e);
  std::nth_element(loud.begin(), loud.begin() + static_cast<std::ptrdiff_t>(loud.size() / 2), loud.end());
  const double mid = 0.5 * loud[loud.size() / 2];
  auto crossing = [&](size_t i) {
    double f = (mid - energy[i - 1]) / (energy[i] - energy[i - 1]);
    return (static_cast<double>(i) - 1.5 + f) / rate;
  };
  for (size_t i = 1; i <= n; ++i)
    if (energy[i - 1] < mid && energy[i] >= mid) {
      span.onset_s = crossing(i);
      break;
    }
  for (size_t i = n; i >= 1; --i)
    if (energy[i - 1] >= mid && energy[i] < mid) {
      span.offset_s = crossing(i);
      break;
    }
  return span;
}

}  // namespace

ToneSpan MeasureToneSpan(std::span<const int16_t> samples, int rate, double hz) {
  if (samples.empty() || hz <= 0) return {};
  // Filtered backward for the start, forward for the end.
  const std::vector<double> backward = HighPass(samples, rate, hz / 4, false);
  const std::vector<double> forward = HighPass(samples, rate, hz / 4, true);
  ToneSpan span = CoarseToneSpan(backward, rate, hz);
  if (span.onset_s < 0) return span;
  span.offset_s = CoarseToneSpan(forward, rate, hz).offset_s;
  // The steady middle of the tone gives its exact frequency and the shape of one
  // cycle; the tone starts and stops where the samples leave that shape.
  const double period_s = 1 / hz;
  const double margin_s = 4 * period_s + 0.002;
  if (span.Length() < 2 * margin_s + 8 * period_s) return span;
  const auto steady_from = static_cast<size_t>((span.onset_s + margin_s) * rate);
  const auto steady_to = static_cast<size_t>((span.offset_s - margin_s) * rate);
  // Returns false when the tone's cycles differ among themselves (the chip's own
  // aliasing of very high tones); the edges of its energy count then.
  auto refine = [&](bool ahead, size_t& edge) {
    const std::vector<double>& y = ahead ? forward : backward;
    std::vector<int16_t> steady(steady_to - steady_from);
    for (size_t i = 0; i < steady.size(); ++i)
      steady[i] = static_cast<int16_t>(std::clamp(std::lround(y[steady_from + i]), -32768L, 32767L));
    const double f = FundamentalFrequency(steady, rate, hz * 0.9, hz * 1.1);
    if (f <= 0) return false;
    constexpr int Bins = 2048;
    auto phase = [&](size_t i) {
      double cycles = static_cast<double>(i) * f / rate;
      return (cycles - std::floor(cycles)) * Bins;
    };
    std::vector<double> sum(Bins, 0.0), count(Bins, 0.0);
    for (size_t i = steady_from; i < steady_to; ++i) {
      auto bin = static_cast<int>(phase(i)) % Bins;
      sum[bin] += y[i];
      count[bin] += 1;
    }
    std::vector<double> shape(Bins, 0.0);
    double peak = 0;
    for (int b = 0; b < Bins; ++b) {
      int lo = b, hi = b;  // an empty bin takes its nearest filled neighbours
      while (count[(lo + Bins) % Bins] == 0 && lo > b - Bins) --lo;
      while (count[hi % Bins] == 0 && hi < b + Bins) ++hi;
      int l = (lo + Bins) % Bins, h = hi % Bins;
      shape[b] = (sum[l] / std::max(count[l], 1.0) + sum[h] / std::max(count[h], 1.0)) / 2;
      peak = std::max(peak, std::abs(shape[b]));
    }
    auto residual = [&](size_t i) {
      double p = phase(i) - 0.5;  // bin b holds phases b .. b + 1
      double base = std::floor(p);
      double w = p - base;
      int b0 = (static_cast<int>(base) + Bins) % Bins, b1 = (b0 + 1) % Bins;
      return std::abs(y[i] - (shape[b0] + w * (shape[b1] - shape[b0])));
    };
    // Off the shape: well beyond the largest departure within the steady middle.
    double steady_residual = 0;
    for (size_t i = steady_from; i < steady_to; ++i) steady_residual = std::max(steady_residual, residual(i));
    const double threshold = std::max(0.04 * peak, 1.5 * steady_residual);
    if (threshold > 0.2 * peak) return false;
    if (ahead) {
      edge = steady_to;
      while (edge < samples.size() && residual(edge) <= threshold) ++edge;
    } else {
      edge = steady_from;
      while (edge > 0 && residual(edge - 1) <= threshold) --edge;
    }
    return true;
  };
  size_t start = 0, stop = 0;
  span.onset_s = refine(false, start) ? static_cast<double>(start) / rate : EnergySpan(backward, rate, hz).onset_s;
  span.offset_s = refine(true, stop) ? static_cast<double>(stop) / rate : EnergySpan(forward, rate, hz).offset_s;
  return span;
}

double Rms(std::span<const int16_t> samples) {
  if (samples.empty()) return 0;
  double sum = 0;
  for (int16_t s : samples) sum += static_cast<double>(s) * s;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

}  // namespace test
