// Game pads as PC keys: one map from a pad's buttons and left stick to the keys
// the game reads, shared by every host. A pad's presses and releases reach the
// host exactly as a keyboard's do, so the keyboard's own repeat, the key gate and
// recording treat them alike.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/host_common/frontend.h"
#include "platform/host_common/usb_keys.h"

namespace host {

// A pad's buttons in the standard layout (the browser's standard mapping numbers
// them in this order; SDL's game controller buttons are mapped onto them).
namespace pad {
enum Button : int {
  South,  // A
  East,   // B
  West,   // X
  North,  // Y
  LeftShoulder,
  RightShoulder,
  LeftTrigger,  // the triggers count by their travel (PadState), not by these bits
  RightTrigger,
  Back,
  Start,
  LeftStickPress,
  RightStickPress,
  DpadUp,
  DpadDown,
  DpadLeft,
  DpadRight,
  Guide,
  ButtonCount
};
constexpr uint32_t Bit(Button b) { return 1u << b; }
}  // namespace pad

// What a pad reports: its buttons, its left stick (-1 to 1, y grows downward, as
// both SDL and the browser give it) and its triggers (0 to 1).
struct PadState {
  uint32_t buttons = 0;  // pad::Bit of each button held
  float left_x = 0;
  float left_y = 0;
  float left_trigger = 0;
  float right_trigger = 0;
};

// The stick presses an arrow past half its travel and lets it go only back under
// a quarter, so that a stick resting near the line never chatters; the triggers
// count the same way.
constexpr float PressTravel = 0.5f;
constexpr float ReleaseTravel = 0.25f;

// What a pad's control means to the game.
struct PadKey {
  const char* control;  // as the player's documents name it
  UsbKey key;
};
// The map, in the order the controls are numbered: the buttons (pad::Button), then
// the stick's four directions.
std::span<const PadKey> PadMap();

// Turns the pads' states into key events: a key goes down when the first control
// mapped to it (on any pad) goes on, and up when the last lets go; releases are sent
// before presses, so that a stick swung across sends the new arrow last. A pad that
// goes lets go of everything it held.
class GamepadKeys {
 public:
  // The pad `id` (any number a host names it by) now reports `state`.
  void Update(int id, const PadState& state, InputSink& sink);
  // The pad is gone: what it held is let go.
  void Remove(int id, InputSink& sink);
  // The last state reported for the pad (all released for a pad never seen).
  PadState State(int id) const;
  size_t Pads() const { return pads_.size(); }

 private:
  struct Pad {
    int id = 0;
    PadState state;
    uint32_t controls = 0;  // a bit for each control on, numbered as PadMap
  };
  Pad* Find(int id);
  // Sends the key events that take `pad` from its controls to `controls`.
  void Change(Pad& pad, uint32_t controls, InputSink& sink);

  std::vector<Pad> pads_;
  std::array<uint8_t, usb::Count> holders_{};  // the controls on that hold each key
};

}  // namespace host
