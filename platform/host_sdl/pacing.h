// The desktop host's timing decisions, apart from SDL so that they can be checked
// on their own: when a busy-polling game may be put to sleep, how a wait is split
// into sleeping and spinning, and how the audio stream follows machine time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sdl_host {

constexpr uint64_t kMillisecond = 1'000'000;

// Watches the game's keyboard polls. The game polls in tight loops; events are
// pumped at most once per service interval, and once the machine's activity
// counter has stayed the same over a run of polls with no wait between them the
// game is only polling, and the host may block until something happens.
class PollPacer {
 public:
  static constexpr int kIdlePolls = 64;
  static constexpr uint64_t kServiceInterval = kMillisecond;

  struct Decision {
    bool service = false;  // pump events, deliver keys, present
    bool block = false;    // nothing new: sleep until an event or a due time
  };
  Decision OnPoll(uint64_t activity, uint64_t wall_ns);
  // True once a service interval has passed since the last service, which it then records.
  bool ServiceDue(uint64_t wall_ns);
  // A wait means the game is doing something timed, not just polling.
  void OnWait() { idle_polls_ = 0; }
  // The host serviced the window at this time (also outside polls).
  void Serviced(uint64_t wall_ns) {
    last_service_ns_ = wall_ns;
    serviced_ = true;
  }

 private:
  uint64_t last_activity_ = 0;
  bool seen_ = false;
  int idle_polls_ = 0;
  uint64_t last_service_ns_ = 0;
  bool serviced_ = false;
};

// How long to sleep next while waiting for a target time: the last kSpinNs are
// spun, so that the wait ends within a small fraction of a millisecond.
constexpr uint64_t kSpinNs = kMillisecond;
// Sleep time before the next look at the clock; 0 means spin. A sleep never runs past `wake_by`.
uint64_t SleepBeforeTarget(uint64_t now_ns, uint64_t target_ns, uint64_t wake_by_ns);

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
  static constexpr int kQuietLevel = 8;  // |sample| at or below this counts as silence

  explicit QuietWatch(uint64_t samples_before_quiet) : needed_(samples_before_quiet) {}
  // Samples just rendered.
  void Rendered(const int16_t* samples, size_t count);
  bool Quiet() const { return quiet_run_ >= needed_; }

 private:
  uint64_t needed_;
  uint64_t quiet_run_ = 0;
};

}  // namespace sdl_host
