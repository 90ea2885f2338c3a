// Runs the whole ZEMK program in-process on the scripted host, with the keys decided
// while it runs: a player looks at the game as it goes (the board at the start of
// each pass of the play loop, a screen that waits for a key) and presses keys, or a
// random key stream is fed in. Used by the soak and fuzz tests and the soak benchmark.
//
// It is the scripted host of zemk-replay, so key events, typematic repeats, the time
// of day and the skipping of idle polls behave exactly as there, and a key script
// written from the events of a run replays the same run in zemk-replay.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <utility>

#include "game/startup.h"
#include "game/state.h"
#include "platform/host_common/program_runner.h"
#include "platform/host_scripted/scripted_host.h"
#include "platform/machine/machine.h"

namespace drive {

constexpr uint64_t NsPerMs = scripted::NsPerMs;

using Host = scripted::ScriptedHost;
using scripted::Player;

struct Options {
  machine::TimeOfDay clock{};
  uint64_t until_ns = UINT64_MAX;
  bool fm = true;
  bool skip_idle_polls = true;
  // Called for each key press and release as it reaches the keyboard (for writing a key script).
  std::function<void(uint64_t t_ns, bool down, machine::KeyCode key)> on_key;
};

struct Outcome {
  bool exited = false;  // the program ended (otherwise the time limit stopped it)
  int exit_code = 0;
  uint64_t end_ns = 0;
  uint64_t passes = 0;      // passes of the play loop announced
  uint64_t fields = 0;      // fields laid (each seeds the generator from the clock)
  uint64_t skipped_ns = 0;  // machine time jumped over while the game only polled
};

// One game: the player schedules its first keys on host() before Run.
class Game {
 public:
  Game(Player& player, const Options& options)
      : fm_(options.fm), host_(machine::TheMachine(), HostOptions(player, options)) {}

  Host& host() { return host_; }

  // Runs the program from power-on until it ends or the time limit stops it.
  Outcome Run() {
    const host::RunEnd end = host::RunProgram({ClearGlobalData, ZemkMain,
                                               [this](machine::Machine& m) {
                                                 m.opl_present = fm_;
                                                 m.AttachSound(nullptr);
                                               }},
                                              host_);
    Outcome outcome;
    outcome.exited = end.exited;
    outcome.exit_code = end.exit_code;
    outcome.end_ns = machine::TheMachine().Now();
    outcome.passes = host_.Passes();
    outcome.fields = host_.Fields();
    outcome.skipped_ns = host_.SkippedNs();
    return outcome;
  }

 private:
  static Host::Options HostOptions(Player& player, const Options& options) {
    Host::Options o;
    o.clock = options.clock;
    o.until_ns = options.until_ns;
    o.skip_idle_polls = options.skip_idle_polls;
    o.player = &player;
    o.on_key = options.on_key;
    o.record_tones = false;  // long runs keep no history
    return o;
  }

  bool fm_;
  Host host_;
};

// Resident memory of the process in bytes.
inline uint64_t ResidentBytes() {
  unsigned long size = 0, resident = 0;
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  if (std::fscanf(f, "%lu %lu", &size, &resident) != 2) resident = 0;
  std::fclose(f);
  return uint64_t{resident} * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace drive
