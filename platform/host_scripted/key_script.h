// The key script of a scripted run: one event per line, "MS down KEY", "MS up KEY"
// or "MS tap KEY" (press at MS, release at MS + 50); '#' starts a comment. A
// recording of a live game is a key script that begins with "recording 1" and also
// holds what else came from outside the program: the time of day at power-on
// ("clock HH:MM:SS.CC"), a missing synthesizer ("no-fm"), the keyboard's own repeats
// ("MS repeat KEY"), every reading of the time of day ("MS time HH:MM:SS.CC") and
// where it ends ("MS end"). Its times may carry up to six decimals (nanoseconds).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_common/recording_text.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"

namespace scripted {

constexpr uint64_t TapMs = 50;                       // a tap is released this long after its press
constexpr uint64_t RepeatDelayMs = 500;              // a held key's first typematic repeat
constexpr uint64_t RepeatIntervalMs = 100;           // and the ones after it
constexpr uint64_t MaxScriptMs = 1'000'000'000'000;  // about 31 years of machine time

struct KeyEvent {
  enum Kind : uint8_t { Down, Up, Break, Repeat, ReleaseAll };  // ReleaseAll: "up All"
  uint64_t ms = 0;
  Kind kind = Down;
  machine::KeyCode key{};  // unused for Break
  int line = 0;            // line of the script it came from
  uint32_t sub_ns = 0;     // nanoseconds past ms (recordings only)
  uint64_t Ns() const { return ms * 1'000'000 + sub_ns; }
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// A reading of the time of day the program made.
struct TimeReading {
  uint64_t ns = 0;
  machine::TimeOfDay time;
  int line = 0;
};

// A key script or a recording, as read.
struct Recording {
  bool recorded = false;  // began with "recording 1": repeats and time readings are in it
  std::optional<machine::TimeOfDay> clock;
  bool no_fm = false;
  std::vector<KeyEvent> keys;  // in time order, taps split
  std::vector<TimeReading> times;
  std::optional<uint64_t> end_ns;
  // Where the last line in it happens (its end, or its last event).
  uint64_t LastNs() const;
};

// A malformed script; what() reads "line N: ...".
class ScriptError : public std::runtime_error {
 public:
  ScriptError(int line, const std::string& message)
      : std::runtime_error("line " + std::to_string(line) + ": " + message), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

using host::FormatScriptTime;
using host::FormatTimeOfDay;
using host::KeyByName;
using host::KeyNames;

// The events of a script in the order they happen, taps split into a press and a
// release; events at the same time keep the order of their lines. Throws ScriptError.
std::vector<KeyEvent> ParseKeyScript(std::string_view text);
// The whole text, recording lines included. Throws ScriptError.
Recording ParseRecording(std::string_view text);

// "HH:MM:SS.CC", as --clock and the recording take it.
std::optional<machine::TimeOfDay> ParseTimeOfDay(std::string_view text);

}  // namespace scripted
