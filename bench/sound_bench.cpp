// What the game's tones sound like, measured from rendered samples: the pitch of
// StartTone requests and the length of a PlayNote, on the FM chip and the speaker.
// The figures are benchmark counters; the time taken is beside the point.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>
#include <vector>

#include "game/state.h"
#include "platform/host_common/program_runner.h"
#include "platform/host_scripted/scripted_host.h"
#include "platform/machine/machine.h"
#include "platform/machine/sound_render.h"
#include "platform/pc/pc.h"
#include "sound/notes.h"
#include "sound/tone_driver.h"
#include "tests/support/sound_analysis.h"

namespace {

constexpr int Rate = machine::SampleRate;

class Recorder : public machine::SoundSink {
 public:
  std::vector<machine::SoundEvent> events;
  void Push(const machine::SoundEvent& event) override { events.push_back(event); }
};

// Runs body on a freshly started machine with or without the chip, then renders
// everything it played and 400 ms more.
template <typename Body>
std::vector<int16_t> Play(bool fm, Body body, uint16_t* requested = nullptr) {
  machine::Machine& m = machine::TheMachine();
  scripted::ScriptedHost host(m, {});
  Recorder recorder;
  host::RunProgram({ClearGlobalData,
                    [&] {
                      SoundInit();
                      m.AttachSound(&recorder);
                      Pause(100);
                      body();
                      Pause(400);
                      m.AttachSound(nullptr);
                    },
                    [fm](machine::Machine& pc) { pc.opl_present = fm; }},
                   host);
  if (requested != nullptr) {
    for (const scripted::ToneRecord& t : host.Tones())
      if (t.on) *requested = t.hz;
  }
  return machine::RenderOffline(recorder.events, m.Now());
}

// What the device should sound for a request.
double ExpectedHz(bool fm, int hz) {
  if (!fm) return 1193181.0 / (1193181 / hz);
  int clamped = std::clamp(hz, 1, 6243);
  int block = 7;
  for (int b = 1, top = 64; b < 7; ++b, top *= 2)
    if (clamped <= top) {
      block = b;
      break;
    }
  double scale = std::ldexp(1.0, 20 - block);
  return std::round(clamped * scale / 50000) * 49716 / scale;
}

// Arguments: device (1 FM, 0 speaker), requested Hz.
void BM_TonePitch(benchmark::State& state) {
  const bool fm = state.range(0) != 0;
  const int hz = static_cast<int>(state.range(1));
  const double expected = ExpectedHz(fm, hz);
  double measured = 0;
  for (auto _ : state) {
    std::vector<int16_t> samples = Play(fm, [&] {
      StartTone(static_cast<uint16_t>(hz));
      Pause(500);
      StopTone();
    });
    // The steady middle of the tone, 200 ms from 200 ms after its start.
    auto steady =
        std::span<const int16_t>(samples).subspan(static_cast<size_t>(0.3 * Rate), static_cast<size_t>(0.2 * Rate));
    measured = test::FundamentalFrequency(steady, Rate, expected / 2, expected * 1.5);
    benchmark::DoNotOptimize(measured);
  }
  state.counters["expected_hz"] = expected;
  state.counters["measured_hz"] = measured;
  state.counters["error_pct"] = 100 * (measured - expected) / expected;
}

// Arguments: device, Hz; a PlayNote of 0.24 s of the note nearest that (1976 Hz for 2000).
void BM_PlayNoteLength(benchmark::State& state) {
  const bool fm = state.range(0) != 0;
  struct Note {
    int hz;
    int16_t octave;
    uint8_t note;
  };
  const Note notes[] = {{131, -1, 1}, {440, 0, 10}, {2000, 3, 0}, {7902, 4, 12}};
  Note chosen = notes[0];
  for (const Note& n : notes)
    if (n.hz == state.range(1)) chosen = n;
  double length_ms = 0;
  uint16_t requested = 0;
  for (auto _ : state) {
    std::vector<int16_t> samples = Play(
        fm, [&] { PlayNote(0.24, chosen.octave, chosen.note); }, &requested);
    test::ToneSpan span = test::MeasureToneSpan(samples, Rate, ExpectedHz(fm, requested));
    length_ms = span.Length() * 1000;
    benchmark::DoNotOptimize(length_ms);
  }
  state.counters["note_hz"] = requested;
  state.counters["measured_ms"] = length_ms;
  state.counters["error_ms"] = length_ms - 240;
}

void DeviceAndHz(benchmark::internal::Benchmark* b) {
  b->ArgNames({"fm", "hz"});
  for (int fm : {1, 0})
    for (int hz : {131, 440, 2000, 7902}) b->Args({fm, hz});
  b->Iterations(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_TonePitch)->Apply(DeviceAndHz);
BENCHMARK(BM_PlayNoteLength)->Apply(DeviceAndHz);

}  // namespace

BENCHMARK_MAIN();
