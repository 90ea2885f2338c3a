// A random key stream for a whole run of the program: any key but Ctrl+Break, at
// any timing (presses a few milliseconds apart, taps, keys held down into their
// typematic repeats, two keys held together, releases of keys that are not down),
// with the game's state checked at the start of every pass of the play loop and
// every field's layout checked as it is laid. The events a run applied can be
// written out as a key script that replays the same run in zemk-replay.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_scripted/key_script.h"
#include "tests/soak/field_checks.h"
#include "tests/soak/game_driver.h"

namespace drive {

class RandomKeys : public Player {
 public:
  explicit RandomKeys(uint64_t seed) : rng_(seed) {
    for (const std::string& name : scripted::KeyNames())
      if (name != "Break") names_.push_back(name);
  }

  Faults faults;
  uint64_t actions = 0;

  // Arms the first action.
  void Begin(Host& d) { d.WakeAt(Gap()); }

  void OnWake(Host& d) override {
    // Every event lies at least a millisecond ahead, so the order of events at one
    // time is the order of scheduling, as in a key script.
    const uint64_t at = d.Now() + Gap();
    Act(d, at);
    d.WakeAt(at);
  }

  void OnFieldLaid(Host& d) override {
    CheckLaidField(d.Now(), faults);
    checker_.FieldLaid();
  }

  // A broken state tends to stay broken: the run ends after a few faults.
  void OnLoopPass(Host& d) override {
    checker_.Check(d.machine().screen, d.Now(), faults);
    if (faults.total >= MaxFaults) throw machine::RunStopped{};
  }

  // The key script of the events applied so far, with a comment line on top.
  std::string Script(const std::string& comment) const {
    std::string s = "# " + comment + "\n";
    for (const Applied& a : applied_) s += std::to_string(a.ms) + (a.down ? " down " : " up ") + a.name + "\n";
    return s;
  }

  // For Options::on_key.
  void Record(uint64_t ms, bool down, machine::KeyCode key) {
    for (const std::string& name : names_)
      if (scripted::KeyByName(name) == key) {
        applied_.push_back({ms, down, name});
        return;
      }
  }

 private:
  static constexpr uint64_t MaxFaults = 10;

  struct Applied {
    uint64_t ms;
    bool down;
    std::string name;
  };

  uint64_t Uniform(uint64_t lo, uint64_t hi) { return std::uniform_int_distribution<uint64_t>(lo, hi)(rng_); }

  // Milliseconds to the next action, in nanoseconds: mostly human speeds, often
  // within a slide, now and then a long rest.
  uint64_t Gap() {
    uint64_t p = Uniform(0, 99), ms;
    if (p < 25)
      ms = Uniform(1, 20);
    else if (p < 80)
      ms = Uniform(20, 700);
    else if (p < 98)
      ms = Uniform(700, 8000);
    else
      ms = Uniform(8000, 60000);
    return ms * NsPerMs;
  }

  // Mostly the keys the game acts on; Y is rare, since with the quit prompt up it
  // ends the run.
  machine::KeyCode PickKey() {
    static const char* const Arrows[] = {"Up", "Down", "Left", "Right"};
    static const char* const GameKeys[] = {"Esc", "N", "Enter", "1", "2", "3", "4", "Space"};
    const uint64_t p = Uniform(0, 999);
    std::string_view name;
    if (p < 450) {
      name = Arrows[Uniform(0, 3)];
    } else if (p < 700) {
      name = GameKeys[Uniform(0, 7)];
    } else if (p < 701) {
      name = "Y";
    } else {
      name = names_[Uniform(0, names_.size() - 1)];
      if (name == "Y") name = "N";
    }
    return *scripted::KeyByName(name);
  }

  void Act(Host& d, uint64_t at) {
    ++actions;
    const machine::KeyCode key = PickKey();
    const uint64_t p = Uniform(0, 99);
    if (p < 60) {
      d.Tap(key, at, Uniform(1, 200) * NsPerMs);
    } else if (p < 80) {
      d.Tap(key, at, Uniform(450, 4000) * NsPerMs);  // held into its repeats
    } else if (p < 92) {
      // Two keys held together, released in either order.
      const machine::KeyCode other = PickKey();
      const uint64_t second = at + Uniform(1, 300) * NsPerMs;
      d.Press(key, at);
      d.Press(other, second);
      d.Release(Uniform(0, 1) ? key : other, second + Uniform(1, 600) * NsPerMs);
      d.Release(Uniform(0, 1) ? key : other, second + Uniform(1, 900) * NsPerMs);
    } else if (p < 97) {
      d.Press(key, at);  // pressed now, released by some later action, or never
    } else {
      d.Release(key, at);
    }
  }

  std::mt19937_64 rng_;
  std::vector<std::string> names_;
  std::vector<Applied> applied_;
  PassChecker checker_;
};

}  // namespace drive
