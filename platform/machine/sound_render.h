// Turns the timeline of sound events into 16-bit mono samples: OPL2 register
// writes through AdPlug's Nuked OPL3 emulator (run at the chip's own 49716 Hz and
// resampled), speaker changes as a band-limited square wave. Each event takes
// effect at its exact sample.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/machine/sound_event.h"

namespace machine {

constexpr int SampleRate = 48000;

// Streaming renderer: sample k of its output is machine time start_ns + k / rate.
class SoundRenderer {
 public:
  explicit SoundRenderer(int rate = SampleRate, uint64_t start_ns = 0);
  ~SoundRenderer();
  SoundRenderer(const SoundRenderer&) = delete;
  SoundRenderer& operator=(const SoundRenderer&) = delete;

  // Queues an event; events must arrive in time order. An event stamped before the
  // samples already rendered applies at the next sample.
  void Queue(const SoundEvent& event);
  // Renders the next count samples, applying queued events at their samples.
  void Render(int16_t* out, size_t count);
  uint64_t RenderedSamples() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The whole run's sound from 0 to end_ns, at once.
std::vector<int16_t> RenderOffline(const std::vector<SoundEvent>& events, uint64_t end_ns, int rate = SampleRate);

// Single-producer, single-consumer queue of events from the game thread to the audio thread.
class SoundEventQueue : public SoundSink {
 public:
  // 4096 events hold two seconds of the busiest sound (a sliding tank); the audio
  // side takes them every 21 ms.
  explicit SoundEventQueue(size_t capacity = 1 << 12);
  ~SoundEventQueue() override;
  void Push(const SoundEvent& event) override;  // game thread; drops the event when full
  bool Pop(SoundEvent& event);                  // audio thread
  // Audio thread: the oldest waiting event, or nullptr.
  const SoundEvent* Peek();
  // Events Push dropped because the queue was full.
  uint64_t Dropped() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace machine
