// The Kaiser-windowed sinc low-pass both sound generators build their filters from.
#pragma once

#include <cmath>
#include <numbers>

namespace machine {

// The modified Bessel function of the first kind, order 0, by its power series.
inline double BesselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 40; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}

// sinc(2 cutoff x) under a Kaiser window of shape beta reaching half_width samples
// each side; cutoff is a fraction of the sample rate. Zero outside the window.
inline double KaiserSinc(double x, double half_width, double cutoff, double beta) {
  const double r = x / half_width;
  if (r <= -1 || r >= 1) return 0.0;
  const double window = BesselI0(beta * std::sqrt(1 - r * r)) / BesselI0(beta);
  const double arg = 2 * cutoff * x;
  const double sinc = arg == 0 ? 1.0 : std::sin(std::numbers::pi * arg) / (std::numbers::pi * arg);
  return sinc * window;
}

}  // namespace machine
