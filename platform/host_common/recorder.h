// Writes the recording of a live game as it is played: what came from outside the
// program, each at the machine time the program met it (the keys and the keyboard's
// repeats, the time of day at power-on and at every reading), so that the scripted
// host plays the same game from it. The text is a key script that begins with
// "recording 1".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"

namespace host {

class Recorder {
 public:
  // The first lines: the time of day at power-on, and whether a synthesizer answers.
  void Begin(const machine::TimeOfDay& clock, bool fm);
  void Press(uint64_t ns, machine::KeyCode key) { Event(ns, "down", &key); }
  void Release(uint64_t ns, machine::KeyCode key) { Event(ns, "up", &key); }
  void Repeat(uint64_t ns, machine::KeyCode key) { Event(ns, "repeat", &key); }
  void CtrlBreak(uint64_t ns) { Event(ns, "down Break", nullptr); }
  void ReleaseAll(uint64_t ns) { Event(ns, "up All", nullptr); }
  // "MS ACTION KEY", or "MS ACTION" without a key.
  void Event(uint64_t ns, std::string_view action, const machine::KeyCode* key);
  void TimeRead(uint64_t ns, const machine::TimeOfDay& t);
  void End(uint64_t ns);
  bool Begun() const { return !text_.empty(); }
  bool Ended() const { return ended_; }
  // Told every piece of text as it is added (a file kept up to date).
  class Sink {
   public:
    virtual ~Sink() = default;
    virtual void Add(std::string_view text) = 0;
  };
  void Follow(Sink* sink) { sink_ = sink; }
  // The recording so far, NUL-terminated.
  const std::string& Text() const { return text_; }

 private:
  void Line(uint64_t ns, std::string_view rest);
  void Add(const std::string& text);

  Sink* sink_ = nullptr;
  std::string text_;
  bool ended_ = false;
};

}  // namespace host
