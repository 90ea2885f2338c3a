// A PC keyboard's own auto-repeat: the key pressed last repeats its make code while
// it stays down, first after the typematic delay, then at the typematic rate. Every
// host repeats keys this way, on its own clock (virtual time on the scripted host,
// the wall clock on the real-time hosts), whatever the system's own settings.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/machine/keyboard.h"

namespace host {

constexpr uint64_t TypematicDelayNs = 500'000'000;
constexpr uint64_t TypematicIntervalNs = 100'000'000;

class Typematic {
 public:
  // A key went down at time t.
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

  // The key that repeats (while one does).
  machine::KeyCode Key() const { return key_; }
  // When the next repeat is due; UINT64_MAX when no key repeats.
  uint64_t NextNs() const { return repeating_ ? next_ns_ : UINT64_MAX; }
  // Sends the repeat that is due to the keyboard and schedules the next.
  void Fire(machine::Keyboard& keyboard) {
    keyboard.KeyDown(key_, true);
    next_ns_ += TypematicIntervalNs;
  }
  // The key whose repeat is due by `now`, if any, and the next scheduled on the
  // keyboard's own beat. Repeats that fell due while nobody looked are dropped
  // rather than sent in a burst: the controller holds one byte, as on the PC.
  std::optional<machine::KeyCode> TakeDue(uint64_t now_ns) {
    if (!repeating_ || now_ns < next_ns_) return std::nullopt;
    next_ns_ += ((now_ns - next_ns_) / TypematicIntervalNs + 1) * TypematicIntervalNs;
    return key_;
  }

 private:
  bool repeating_ = false;
  machine::KeyCode key_{};
  uint64_t next_ns_ = 0;
};

}  // namespace host
