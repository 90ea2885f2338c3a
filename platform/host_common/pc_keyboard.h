// From the keys of a modern keyboard to the keys of a PC keyboard (their set-1
// make codes), and the few combinations a front end keeps for itself.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>

#include "platform/host_common/usb_keys.h"
#include "platform/machine/keyboard.h"

namespace host {

// The set-1 make code of the PC key at that place; nothing for keys a PC keyboard
// lacks, and for Pause, whose E1 sequence has no make code.
std::optional<machine::KeyCode> PcKey(UsbKey key);

// One key event as a front end reports it.
struct KeyInput {
  UsbKey key = 0;
  bool down = false;
  bool repeat = false;  // the system's own auto-repeat of a key already down
  bool ctrl = false;    // modifiers held at the event
  bool alt = false;
  // When the key went, on the front end's clock, where it knows; 0: when it was pumped.
  uint64_t at_ns = 0;
};

// What a key event means for the machine.
struct KeyAction {
  enum Kind { None, Key, CtrlBreak, ToggleFullscreen };
  Kind kind = None;
  machine::KeyCode key{};
  bool down = false;
  friend bool operator==(const KeyAction&, const KeyAction&) = default;
};

// Routes key events: Alt+Enter toggles full screen and never reaches the game
// (neither its press, its repeats nor its release); Ctrl+Pause and the Break key
// are Ctrl-Break; every other PC key goes to the keyboard as it is. The system's
// auto-repeats are dropped: the keyboard model repeats held keys itself, as a PC
// keyboard does, whatever the system's settings.
class KeyRouter {
 public:
  KeyAction Route(const KeyInput& input);
  // Forgets the keys held back (the window lost the keyboard).
  void Reset() { held_back_.reset(); }

 private:
  // Keys whose press the router kept from the game, so that their release is kept too.
  std::bitset<usb::Count> held_back_;
};

}  // namespace host
