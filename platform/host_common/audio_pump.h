// The sound side of a real-time host: the game thread stamps every sound event with
// machine time and pushes it into a queue; the audio device's callback pops the
// events, maps machine time onto its own stream a fixed latency behind the wall
// clock, and renders the samples with the same renderer as an offline WAV.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/machine/sound_render.h"

namespace host {

// Maps machine time onto the audio stream. Sample k of the stream plays machine
// time k / rate + shift; at each audio callback the shift is set so that the
// stream runs a fixed latency behind the wall clock, and it is corrected only
// when the stream has drifted further than a tolerance (device clock against
// system clock, a stalled device), so event spacing stays sample-exact otherwise.
class AudioClock {
 public:
  AudioClock(int rate, int64_t latency_ns, int64_t tolerance_ns)
      : rate_(rate), latency_ns_(latency_ns), tolerance_ns_(tolerance_ns) {}
  // A callback at wall time `wall_ns` is about to render from sample `rendered`.
  void Sync(int64_t wall_ns, uint64_t rendered);
  // The stream time (ns from sample 0) for an event at machine time t; never
  // earlier than the time given for the previous event, never negative.
  uint64_t StreamTime(uint64_t machine_ns);
  // The stream left out `samples` samples (played silence without rendering them):
  // machine time moved on while the stream clock stood still.
  void Skipped(uint64_t samples) { shift_ns_ += SamplesToNs(samples); }
  // Stream time of the latest event handed out by StreamTime.
  uint64_t LastStreamNs() const { return last_stream_ns_; }
  int64_t SamplesToNs(uint64_t samples) const;
  int64_t Shift() const { return shift_ns_; }

 private:
  int rate_;
  int64_t latency_ns_;
  int64_t tolerance_ns_;
  int64_t shift_ns_ = 0;
  bool synced_ = false;
  uint64_t last_stream_ns_ = 0;
};

// Tells when the stream has been silent long enough that rendering it can pause
// until the next event: the sound chip's idle output is a constant near zero, and
// rendering it costs as much as a playing tone.
class QuietWatch {
 public:
  static constexpr int QuietLevel = 8;  // |sample| at or below this counts as silence

  explicit QuietWatch(uint64_t samples_before_quiet) : needed_(samples_before_quiet) {}
  // Samples just rendered.
  void Rendered(const int16_t* samples, size_t count);
  bool Quiet() const { return quiet_run_ >= needed_; }

 private:
  uint64_t needed_;
  uint64_t quiet_run_ = 0;
};

class AudioPump {
 public:
  // Latency: how far the stream runs behind machine time. It must exceed what one
  // callback renders ahead, so that every event is queued before its sample plays.
  static constexpr int64_t LatencyNs = 30'000'000;
  static constexpr int64_t ToleranceNs = 8'000'000;
  static constexpr int64_t MarginNs = 15'000'000;

  explicit AudioPump(int rate = machine::SampleRate);
  ~AudioPump();

  // Before the first Fill: the device renders `buffer_samples` per callback (the
  // latency grows to cover it). Sets up the renderer, whose filters take a few
  // milliseconds to compute, so that a host can take events from the very start and
  // pay for the renderer only when its device opens.
  void Prepare(uint64_t buffer_samples);
  // Where the game thread pushes its sound events.
  machine::SoundSink& Sink() { return queue_; }
  // Audio thread: the next `count` samples, for a callback made at wall time `wall_ns`.
  void Fill(int16_t* out, size_t count, int64_t wall_ns);
  // Events lost because the queue was full.
  uint64_t Dropped() const { return queue_.Dropped(); }

 private:
  int rate_;
  machine::SoundEventQueue queue_;
  std::unique_ptr<machine::SoundRenderer> renderer_;
  AudioClock clock_;
  QuietWatch quiet_;
};

}  // namespace host
