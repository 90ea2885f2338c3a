// A PC keyboard's own auto-repeat: the key pressed last repeats its make code while
// it stays down, first after the typematic delay, then at the typematic rate. Every
// host repeats keys this way, on machine time, whatever the system's own settings.
#pragma once

#include <cstdint>

#include "platform/machine/keyboard.h"

namespace host {

constexpr uint64_t TypematicDelayNs = 500'000'000;
constexpr uint64_t TypematicIntervalNs = 100'000'000;

class Typematic {
 public:
  // A key event at machine time t.
  void Pressed(machine::KeyCode key, uint64_t t_ns) {
    repeating_ = true;
    key_ = key;
    next_ns_ = t_ns + TypematicDelayNs;
  }
  void Released(machine::KeyCode key) {
    if (repeating_ && key == key_) repeating_ = false;
  }
  // Ctrl+Break, or every key released at once.
  void Stop() { repeating_ = false; }

  // When the next repeat is due; UINT64_MAX when no key repeats.
  uint64_t NextNs() const { return repeating_ ? next_ns_ : UINT64_MAX; }
  // Sends the repeat that is due to the keyboard and schedules the next.
  void Fire(machine::Keyboard& keyboard) {
    keyboard.KeyDown(key_, true);
    next_ns_ += TypematicIntervalNs;
  }

 private:
  bool repeating_ = false;
  machine::KeyCode key_{};
  uint64_t next_ns_ = 0;
};

}  // namespace host
