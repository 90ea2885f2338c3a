// From SDL's physical key codes to the keys of a PC keyboard, and the few key
// combinations the desktop host keeps for itself.
#pragma once

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <bitset>
#include <cstdint>
#include <optional>

#include "platform/machine/keyboard.h"

namespace sdl_host {

// The set-1 make code of the PC key at the place of an SDL scancode; nothing for
// keys a PC keyboard lacks, and for Pause, whose E1 sequence has no make code.
std::optional<machine::KeyCode> PcKey(SDL_Scancode code);

// One key event as SDL reports it.
struct KeyInput {
  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
  bool down = false;
  bool repeat = false;   // a typematic repeat of a key already down
  uint16_t mods = 0;     // SDL_Keymod held at the event
};

// What a key event means for the machine.
struct KeyAction {
  enum Kind { None, Key, CtrlBreak, ToggleFullscreen };
  Kind kind = None;
  machine::KeyCode key{};
  bool down = false;
  bool repeat = false;
  friend bool operator==(const KeyAction&, const KeyAction&) = default;
};

// Routes key events: Alt+Enter toggles full screen and never reaches the game
// (neither its press, its repeats nor its release); Ctrl+Pause and the Break key
// are Ctrl-Break; every other PC key goes to the keyboard as it is.
class KeyRouter {
 public:
  KeyAction Route(const KeyInput& input);
  // Forgets the keys held back (the window lost the keyboard).
  void Reset() { held_back_.reset(); }

 private:
  // Keys whose press the router kept from the game, so that their repeats and release are kept too.
  std::bitset<SDL_NUM_SCANCODES> held_back_;
};

}  // namespace sdl_host
