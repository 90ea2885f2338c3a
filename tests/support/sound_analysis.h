// Measurements of rendered sound: the pitch of a tone and when it starts and stops.
// Used by the sound tests and benchmarks to judge the renderer from its samples.
#pragma once

#include <cstdint>
#include <span>

namespace test {

// Magnitude of the Hann-windowed spectrum of the samples at hz, scaled so that a
// sine of amplitude A gives A.
double SpectrumMagnitude(std::span<const int16_t> samples, int rate, double hz);

// The fundamental of a steady tone: the lowest spectral peak between min_hz and
// max_hz with at least a quarter of the strongest peak's magnitude, refined to a
// small fraction of a hertz. 0 for silence.
double FundamentalFrequency(std::span<const int16_t> samples, int rate, double min_hz = 20, double max_hz = 24000);

// When a single tone of about hz starts and stops, in seconds from the first sample.
// The steady middle of the tone, found from the amplitude of its fundamental, gives
// the exact frequency and the shape of one cycle (low frequencies filtered out, so
// that what a key-off leaves behind, the fading envelope at the few hertz of the
// F-number left in the chip, does not count); the tone spans the samples around it
// that keep to that shape. Both -1 when nothing sounds.
struct ToneSpan {
  double onset_s = -1;
  double offset_s = -1;
  double Length() const { return offset_s - onset_s; }
};
ToneSpan MeasureToneSpan(std::span<const int16_t> samples, int rate, double hz);

// Root mean square of the samples.
double Rms(std::span<const int16_t> samples);

}  // namespace test
