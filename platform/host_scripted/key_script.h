// The key script of a scripted run: one event per line, "MS down KEY", "MS up KEY"
// or "MS tap KEY" (press at MS, release at MS + 50); '#' starts a comment.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/keyboard.h"

namespace scripted {

constexpr uint64_t TapMs = 50;                       // a tap is released this long after its press
constexpr uint64_t RepeatDelayMs = 500;              // a held key's first typematic repeat
constexpr uint64_t RepeatIntervalMs = 100;           // and the ones after it
constexpr uint64_t MaxScriptMs = 1'000'000'000'000;  // about 31 years of machine time

struct KeyEvent {
  enum Kind : uint8_t { Down, Up, Break };
  uint64_t ms = 0;
  Kind kind = Down;
  machine::KeyCode key{};  // unused for Break
  int line = 0;            // line of the script it came from
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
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

// The key of a script name ("Esc", "A", "KP7", "Up", ...); nothing for an unknown
// name and for "Break", which is no single key.
std::optional<machine::KeyCode> KeyByName(std::string_view name);

// Every key name the script knows, "Break" included.
std::vector<std::string> KeyNames();

// The events of a script in the order they happen, taps split into a press and a
// release; events at the same time keep the order of their lines. Throws ScriptError.
std::vector<KeyEvent> ParseKeyScript(std::string_view text);

}  // namespace scripted
