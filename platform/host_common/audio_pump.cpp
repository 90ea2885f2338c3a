/*
 * Turns sound events stamped with machine time into audio samples. Each Fill first syncs the clock
 * to the wall time, then moves the queued events onto stream time, and last renders or, after a
 * long enough silence with nothing due, writes zeros. That order matters, since StreamTime uses
 * the shift that Sync has just set.
 */
#include "platform/host_common/audio_pump.h"

#include <algorithm>

namespace host {

int64_t AudioClock::SamplesToNs(uint64_t samples) const {
  const auto rate = static_cast<uint64_t>(rate_);
  // Whole seconds and the remainder are converted apart so that the product stays small: 66150
  // samples at 44100 give 1 s + 0.5 s.
  return static_cast<int64_t>(samples / rate * 1'000'000'000u + samples % rate * 1'000'000'000u / rate);
}

void AudioClock::Sync(int64_t wall_ns, uint64_t rendered) {
  const int64_t stream_ns = SamplesToNs(rendered);
  const int64_t wanted = wall_ns - latency_ns_;  // machine time the next sample should play
  if (!synced_) {
    shift_ns_ = wanted - stream_ns;
    synced_ = true;
    return;
  }
  const int64_t error = stream_ns + shift_ns_ - wanted;
  // A positive error means the stream is ahead. With 8 ms of tolerance, 5 ms is left alone, while
  // 9 ms is removed in full.
  if (error > tolerance_ns_ || error < -tolerance_ns_) shift_ns_ -= error;
}

uint64_t AudioClock::StreamTime(uint64_t machine_ns) {
  const int64_t t = static_cast<int64_t>(machine_ns) - shift_ns_;
  const uint64_t stream = t < 0 ? 0 : static_cast<uint64_t>(t);
  // A correction that raises the shift could map an event before its predecessor; the maximum
  // keeps the order.
  last_stream_ns_ = std::max(last_stream_ns_, stream);
  return last_stream_ns_;
}

void QuietWatch::Rendered(const int16_t* samples, size_t count) {
  // Only the silence after the last sound counts.
  size_t loud_end = count;
  while (loud_end > 0 && samples[loud_end - 1] <= QuietLevel && samples[loud_end - 1] >= -QuietLevel) --loud_end;
  if (loud_end == 0) {
    quiet_run_ += count;
  } else {
    // Of 100 samples with the last loud one at index 59, the run restarts at 40.
    quiet_run_ = count - loud_end;
  }
}

AudioPump::AudioPump(int rate)
    : rate_(rate), clock_(rate, LatencyNs, ToleranceNs), quiet_(static_cast<uint64_t>(rate) / 4) {}

AudioPump::~AudioPump() = default;

void AudioPump::Prepare(uint64_t buffer_samples) {
  renderer_ = std::make_unique<machine::SoundRenderer>(rate_);
  const auto buffer_ns = static_cast<int64_t>(buffer_samples * 1'000'000'000 / static_cast<uint64_t>(rate_));
  // At 44100, 512 samples take 11.6 ms, so 30 ms stays; 2048 take 46.4 ms and give 61.4 ms. The
  // new clock is unsynced until the next Fill.
  clock_ = AudioClock(rate_, std::max(LatencyNs, buffer_ns + MarginNs), ToleranceNs);
}

void AudioPump::Fill(int16_t* out, size_t count, int64_t wall_ns) {
  if (!renderer_) {  // not prepared: nothing can sound yet
    std::fill(out, out + count, int16_t{0});
    return;
  }
  const uint64_t rendered = renderer_->RenderedSamples();
  clock_.Sync(wall_ns, rendered);
  bool queued = false;
  machine::SoundEvent event;
  while (queue_.Pop(event)) {
    event.time_ns = clock_.StreamTime(event.time_ns);
    renderer_->Queue(event);
    queued = true;
  }
  // An event queued by an earlier call may still lie ahead; stream times never fall, so checking
  // the latest is enough.
  const bool events_ahead = queued || clock_.LastStreamNs() >= static_cast<uint64_t>(clock_.SamplesToNs(rendered));
  if (quiet_.Quiet() && !events_ahead) {
    // Nothing sounds and nothing is due: silence, without running the chip.
    std::fill(out, out + count, int16_t{0});
    // The rendered count stands still here, so without this the next Sync would take the skipped
    // time for drift.
    clock_.Skipped(count);
    return;
  }
  renderer_->Render(out, count);
  quiet_.Rendered(out, count);
}

}  // namespace host
