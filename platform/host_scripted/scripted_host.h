// The scripted host: runs the machine on a virtual clock, presses the keys of a key
// script at their times, or the keys a player decides while the program runs,
// repeats held keys like a PC keyboard, takes captures (screen shots, state dumps)
// at given times and records the driver's tones. Everything it does depends on
// machine time only, never on the speed of the computer it runs on. It is the only
// host with a virtual clock: zemk-replay, the scenario tests, the soak and the
// random-key runs all run on it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_common/poll_period.h"
#include "platform/host_common/recorder.h"
#include "platform/host_common/typematic.h"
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

class ScriptedHost;

// Decides keys while the program runs. Every hook runs inside a call of the game
// into the host, so it may look at every global and at the screen, and schedule
// keys and wake-ups on the host.
class Player {
 public:
  virtual ~Player() = default;
  // A pass of the play loop begins (its state is consistent here).
  virtual void OnLoopPass(ScriptedHost&) {}
  // The game only polls, with nothing changing: it waits for a key. Called once per
  // such stretch.
  virtual void OnIdle(ScriptedHost&) {}
  // A time asked for with ScriptedHost::WakeAt has come.
  virtual void OnWake(ScriptedHost&) {}
  // A new field has just been laid (told at the game's next look at the keyboard or
  // pass, before the tank has moved on it).
  virtual void OnFieldLaid(ScriptedHost&) {}
};

class ScriptedHost : public machine::Host {
 public:
  struct Options {
    machine::TimeOfDay clock{};  // time of day at 0 ms
    std::vector<KeyEvent> keys;  // in time order, as ParseKeyScript gives them
    // A recording: its keys hold the keyboard's repeats (the host makes none of its
    // own), and the program's readings of the time of day are `times`, in order.
    bool recorded = false;
    std::vector<TimeReading> times;
    uint64_t until_ns = UINT64_MAX;  // RunStopped is thrown when the clock reaches it
    // Jump the clock to the next due time while the game only polls. Results are the
    // same either way; switching it off makes a run much slower.
    bool skip_idle_polls = true;
    // Given each console line as the program writes it (a function rather than a
    // stream, so that a host without one carries no stream code).
    std::function<void(std::string_view line)> console;
    Player* player = nullptr;  // decides keys while the program runs
    bool record_tones = true;  // keep Tones(); off, a long run's memory stays flat
    // Where what reaches the keyboard and the time of day read are recorded (or nullptr).
    host::Recorder* recorder = nullptr;
    // Called for each key press and release as it reaches the keyboard.
    std::function<void(uint64_t t_ns, bool down, machine::KeyCode key)> on_key;
  };

  ScriptedHost(machine::Machine& machine, Options options);

  // An action run once when the clock reaches t_ns (or at End, if never reached).
  // Actions due at the same time run in the order they were added. Add before Begin.
  void AddCapture(uint64_t t_ns, std::function<void()> action);
  // An action run at a series of times: first at first_ns, then at each time it
  // returns, until it returns one not later than its own (UINT64_MAX). It runs as a capture does,
  // after the captures of the same time, and not at End. Unlike captures it keeps
  // no list of times, so a long series (a video's frames) costs no memory. One
  // series per host; set it before Begin.
  void SetSeries(uint64_t first_ns, std::function<uint64_t(uint64_t t_ns)> action);

  // Keys and wake-ups decided while the program runs (from a Player hook, or before
  // the run). Times already past act at once.
  void Press(machine::KeyCode key, uint64_t t_ns) { Schedule(t_ns, KeyEvent::Down, key); }
  void Release(machine::KeyCode key, uint64_t t_ns) { Schedule(t_ns, KeyEvent::Up, key); }
  void Tap(machine::KeyCode key, uint64_t t_ns, uint64_t hold_ns = TapMs * NsPerMs) {
    Press(key, t_ns);
    Release(key, t_ns + hold_ns);
  }
  void WakeAt(uint64_t t_ns);
  bool KeysPending() const { return !pending_.empty() || next_key_ < options_.keys.size(); }

  uint64_t Now() const { return m_.Now(); }
  // The clock has reached the time limit: the run was stopped (RunStopped).
  bool Stopped() const { return m_.Now() >= options_.until_ns; }
  machine::Machine& machine() { return m_; }
  // True while the game waits out a delay (a note, a pause), false while it polls.
  bool InDelay() const { return in_delay_; }
  // Passes of the play loop begun, and fields laid (each seeds the generator from the clock).
  uint64_t Passes() const { return passes_; }
  uint64_t Fields() const { return fields_; }
  const std::vector<ToneRecord>& Tones() const { return tones_; }
  void ClearTones() { tones_.clear(); }
  const std::vector<std::string>& ConsoleLines() const { return console_lines_; }
  // From now on the time of day reads `now` at the current machine time and runs on from there.
  void SetTimeOfDay(const machine::TimeOfDay& now);
  // Machine time passed over by skipping idle polls.
  uint64_t SkippedNs() const { return skipped_ns_; }

  // machine::Host
  // Applies what is due at time 0 (before the program's first statement) and arms the machine.
  void Begin() override;
  // After the program ended or was stopped: runs the captures not yet due, on the last state.
  void End() override;
  void OnPoll(uint64_t site) override;
  void Wait(uint64_t ns) override;
  void OnDue() override;
  machine::TimeOfDay Clock() override;
  void Console(std::string_view line) override;
  void ToneOn(uint16_t hz) override;
  void ToneOff() override;
  void LoopPass() override;

 private:
  struct Capture {
    uint64_t t_ns;
    std::function<void()> action;
  };
  // A key event a player scheduled; at one time, in the order scheduled, after the script's.
  struct Scheduled {
    uint64_t t_ns;
    uint64_t order;
    KeyEvent::Kind kind;
    machine::KeyCode key;
    bool operator<(const Scheduled& o) const { return t_ns != o.t_ns ? t_ns < o.t_ns : order < o.order; }
  };

  void Schedule(uint64_t t_ns, KeyEvent::Kind kind, machine::KeyCode key);
  uint64_t NextDue() const;
  void Arm() { m_.SetNextDue(NextDue()); }
  void RunDue();
  void ApplyKey(uint64_t t_ns, KeyEvent::Kind kind, machine::KeyCode key);
  void TellFieldLaid();

  machine::Machine& m_;
  Options options_;
  std::vector<Capture> captures_;  // sorted by time when begun
  size_t next_key_ = 0;
  size_t next_capture_ = 0;
  uint64_t series_ns_ = UINT64_MAX;  // the series' next time
  std::function<uint64_t(uint64_t)> series_;
  std::vector<Scheduled> pending_;  // sorted; a player schedules few at a time
  uint64_t next_order_ = 0;
  std::vector<uint64_t> wakes_;  // sorted
  host::Typematic typematic_;
  std::vector<ToneRecord> tones_;
  std::vector<std::string> console_lines_;
  bool in_delay_ = false;
  bool field_laid_ = false;
  uint64_t passes_ = 0;
  uint64_t fields_ = 0;

  host::PollPeriod polls_;
  size_t next_time_ = 0;
  bool idle_told_ = false;
  uint64_t skipped_ns_ = 0;
};

}  // namespace scripted
