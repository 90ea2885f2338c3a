/*
 * Works out when to service, sleep or block, and where machine time falls in the audio stream. It
 * reads no clock itself: callers pass in the times. AudioClock's Sync sets the shift that
 * StreamTime subtracts, while QuietWatch measures the silence at the end of the rendered sound.
 */
#include "platform/host_sdl/pacing.h"

#include <algorithm>

namespace sdl_host {

PollPacer::Decision PollPacer::OnPoll(uint64_t activity, uint64_t wall_ns) {
  if (!seen_ || activity != last_activity_) {
    seen_ = true;
    last_activity_ = activity;
    idle_polls_ = 0;
  } else if (idle_polls_ < kIdlePolls) {
    ++idle_polls_;
  }
  Decision d;
  d.service = ServiceDue(wall_ns);
  d.block = idle_polls_ >= kIdlePolls;
  return d;
}

bool PollPacer::ServiceDue(uint64_t wall_ns) {
  if (serviced_ && wall_ns < last_service_ns_ + kServiceInterval) return false;
  serviced_ = true;
  last_service_ns_ = wall_ns;
  return true;
}

uint64_t SleepBeforeTarget(uint64_t now_ns, uint64_t target_ns, uint64_t wake_by_ns) {
  if (now_ns + kSpinNs >= target_ns) return 0;
  uint64_t sleep = target_ns - kSpinNs - now_ns;
  // A wake time already reached means no sleep at all.
  if (wake_by_ns > now_ns) sleep = std::min(sleep, wake_by_ns - now_ns);
  else sleep = 0;
  return sleep;
}

int64_t AudioClock::SamplesToNs(uint64_t samples) const {
  const auto rate = static_cast<uint64_t>(rate_);
  // Whole seconds are split off so the product cannot overflow early: 66150 samples at 44100 give
  // 1 s plus 0.5 s.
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
  // Errors within the tolerance leave the shift alone; a larger one is removed in full.
  if (error > tolerance_ns_ || error < -tolerance_ns_) shift_ns_ -= error;
}

uint64_t AudioClock::StreamTime(uint64_t machine_ns) {
  const int64_t t = static_cast<int64_t>(machine_ns) - shift_ns_;
  const uint64_t stream = t < 0 ? 0 : static_cast<uint64_t>(t);
  // Keeps stream time from running backwards when Sync raises the shift.
  last_stream_ns_ = std::max(last_stream_ns_, stream);
  return last_stream_ns_;
}

void QuietWatch::Rendered(const int16_t* samples, size_t count) {
  // Only the silence after the last sound counts.
  size_t loud_end = count;
  while (loud_end > 0 && samples[loud_end - 1] <= kQuietLevel && samples[loud_end - 1] >= -kQuietLevel) --loud_end;
  // A wholly quiet block extends the run; otherwise it restarts with the block's quiet tail.
  if (loud_end == 0) {
    quiet_run_ += count;
  } else {
    quiet_run_ = count - loud_end;
  }
}

}  // namespace sdl_host
