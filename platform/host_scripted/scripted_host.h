// The scripted host: runs the machine on a virtual clock, presses the keys of a key
// script at their times, repeats held keys like a PC keyboard, takes captures (screen
// shots, state dumps) at given times and records the driver's tones and every
// sound event. Everything it does depends on machine time only, never on the speed
// of the computer it runs on.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_scripted/key_script.h"
#include "platform/machine/machine.h"

namespace scripted {

constexpr uint64_t NsPerMs = 1'000'000;

// Every sound event of the run, in time order.
class SoundRecorder : public machine::SoundSink {
 public:
  void Push(const machine::SoundEvent& event) override { events.push_back(event); }
  std::vector<machine::SoundEvent> events;
};

struct ToneRecord {
  uint64_t time_ns;
  uint16_t hz;  // 0: off
  bool on;
};

class ScriptedHost : public machine::Host {
 public:
  struct Options {
    machine::TimeOfDay clock{};      // time of day at 0 ms
    std::vector<KeyEvent> keys;      // in time order, as ParseKeyScript gives them
    uint64_t until_ns = UINT64_MAX;  // RunStopped is thrown when the clock reaches it
    // Jump the clock to the next due time while the game only polls. Results are the
    // same either way; switching it off makes a run much slower.
    bool skip_idle_polls = true;
    std::ostream* console = nullptr;  // console lines, flushed one by one
    bool record_tones = true;         // keep Tones(); off, a long run's memory stays flat
  };

  ScriptedHost(machine::Machine& machine, Options options);

  // An action run once when the clock reaches t_ns (or at Finish, if never reached).
  // Actions due at the same time run in the order they were added. Add before Start.
  void AddCapture(uint64_t t_ns, std::function<void()> action);

  // Applies what is due at time 0 (before the program's first statement) and arms the machine.
  void Start();
  // After the program ended or was stopped: runs the captures not yet due, on the last state.
  void Finish();

  const std::vector<ToneRecord>& Tones() const { return tones_; }
  // Machine time passed over by skipping idle polls.
  uint64_t SkippedNs() const { return skipped_ns_; }

  void OnPoll() override;
  void Wait(uint64_t ns) override;
  void OnDue() override;
  machine::TimeOfDay Clock() override;
  void Console(std::string_view line) override;
  void ToneOn(uint16_t hz) override;
  void ToneOff() override;

 private:
  struct Capture {
    uint64_t t_ns;
    std::function<void()> action;
  };
  uint64_t NextDue() const;
  void RunDue();
  void FindPeriod();

  machine::Machine& m_;
  Options options_;
  std::vector<Capture> captures_;  // sorted by time when started
  size_t next_key_ = 0;
  size_t next_capture_ = 0;
  bool repeating_ = false;         // a key pressed last is still down
  machine::KeyCode repeat_key_{};
  uint64_t next_repeat_ns_ = 0;
  std::vector<ToneRecord> tones_;

  // Idle-poll detection: the activity counter seen at the last poll, how many polls
  // in a row saw it unchanged, and for each of the latest polls the machine time
  // since the one before and the place in the program it came from.
  struct PollMark {
    uint64_t gap_ns;
    uint64_t site;
    friend bool operator==(const PollMark&, const PollMark&) = default;
  };
  static constexpr uint64_t kHistory = 96;
  static constexpr uint64_t kMaxPeriod = 32;
  uint64_t last_activity_ = UINT64_MAX;
  uint64_t last_poll_ns_ = 0;
  uint64_t idle_polls_ = 0;
  PollMark marks_[kHistory] = {};
  uint64_t period_polls_ = 0;  // 0: no period found yet
  uint64_t period_ns_ = 0;
  uint64_t skipped_ns_ = 0;
};

}  // namespace scripted
