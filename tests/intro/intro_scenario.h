// Small helpers shared by the intro's scenario tests, which run the whole program
// through zemk-replay.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/outputs.h"
#include "tests/support/palette.h"
#include "tests/support/replay_run.h"

namespace intro_test {

using test::Rgb;

// A pixel left empty by the title, the credits and the skill screen alike, so it
// shows the background color: blue on the title, black on the credits.
inline uint32_t Background(const test::Image& shot) { return shot.At(5, 100); }

// A tone from the tone log: frequency, start and length in ms.
struct Tone {
  int hz;
  double start_ms;
  double length_ms;
};

// Pairs each "on" with the next "off"; tones that start before from_ms are left out.
inline std::vector<Tone> Tones(const std::vector<test::ToneEvent>& log, double from_ms = 0) {
  std::vector<Tone> tones;
  for (size_t i = 0; i < log.size(); ++i) {
    if (!log[i].on || log[i].ms < from_ms) continue;
    double end = i + 1 < log.size() && !log[i + 1].on ? log[i + 1].ms : -1;
    tones.push_back({log[i].hz, log[i].ms, end < 0 ? -1 : end - log[i].ms});
  }
  return tones;
}

inline std::string Describe(const std::vector<Tone>& tones) {
  std::string s;
  for (const Tone& t : tones)
    s += std::to_string(t.hz) + " Hz " + std::to_string(t.length_ms) + " ms @" + std::to_string(t.start_ms) + "; ";
  return s;
}

}  // namespace intro_test
