/*
 * Each report becomes a bit mask of the controls that are on, and the difference from that pad's
 * previous mask becomes key events. The previous mask also decides which threshold applies to the
 * stick and triggers. Hold counts shared by all pads let several controls drive one key with a
 * single press and a single release.
 */
#include "platform/host_common/gamepad.h"

namespace host {

namespace {

using namespace usb;

// The stick's directions are numbered straight after the 17 buttons, so bits 17 to 20 of the same
// mask hold them.
constexpr int StickUp = pad::ButtonCount;
constexpr int StickDown = StickUp + 1;
constexpr int StickLeft = StickUp + 2;
constexpr int StickRight = StickUp + 3;
constexpr int ControlCount = StickUp + 4;

// Every button is a key, so that any of them goes on where the game waits for any key.
constexpr PadKey Map[ControlCount] = {
    {"A (south)", Enter},
    {"B (east)", Escape},
    {"X (west)", A + 'N' - 'A'},
    {"Y (north)", A + 'Y' - 'A'},
    {"left shoulder", Digit1},
    {"right shoulder", Digit1 + 1},
    {"left trigger", Digit1 + 2},
    {"right trigger", Digit1 + 3},
    {"Back (Select)", Escape},
    {"Start", Enter},
    {"left stick press", Space},
    {"right stick press", Space},
    {"d-pad up", ArrowUp},
    {"d-pad down", ArrowDown},
    {"d-pad left", ArrowLeft},
    {"d-pad right", ArrowRight},
    {"Guide (Home)", Space},
    {"left stick up", ArrowUp},
    {"left stick down", ArrowDown},
    {"left stick left", ArrowLeft},
    {"left stick right", ArrowRight},
};

constexpr uint32_t Bit(int control) { return 1u << control; }

// Whether a trigger counts as pressed, given whether it did.
bool TriggerOn(bool was_on, float travel) { return was_on ? travel >= ReleaseTravel : travel > PressTravel; }

// The stick's controls on one axis: `low` for the negative side, `high` for the positive.
uint32_t AxisControls(uint32_t was, float travel, int low, int high) {
  // A direction already on is tested first, against the lower threshold: travel 0.3 keeps it on
  // but would not start it. A swing from 0.8 to -0.6 fails both holds and switches sides in one
  // report.
  if ((was & Bit(high)) && travel >= ReleaseTravel) return Bit(high);
  if ((was & Bit(low)) && travel <= -ReleaseTravel) return Bit(low);
  if (travel > PressTravel) return Bit(high);
  if (travel < -PressTravel) return Bit(low);
  return 0;
}

uint32_t Controls(uint32_t was, const PadState& s) {
  constexpr uint32_t Triggers = pad::Bit(pad::LeftTrigger) | pad::Bit(pad::RightTrigger);
  // Bits past the buttons are cut off because they would read as stick directions.
  uint32_t on = s.buttons & (Bit(pad::ButtonCount) - 1) & ~Triggers;
  if (TriggerOn(was & Bit(pad::LeftTrigger), s.left_trigger)) on |= Bit(pad::LeftTrigger);
  if (TriggerOn(was & Bit(pad::RightTrigger), s.right_trigger)) on |= Bit(pad::RightTrigger);
  on |= AxisControls(was, s.left_x, StickLeft, StickRight);
  on |= AxisControls(was, s.left_y, StickUp, StickDown);
  return on;
}

void Send(InputSink& sink, UsbKey key, bool down) {
  KeyInput input;
  input.key = key;
  input.down = down;
  sink.Key(input);
}

}  // namespace

std::span<const PadKey> PadMap() { return Map; }

GamepadKeys::Pad* GamepadKeys::Find(int id) {
  for (Pad& p : pads_)
    if (p.id == id) return &p;
  return nullptr;
}

PadState GamepadKeys::State(int id) const {
  for (const Pad& p : pads_)
    if (p.id == id) return p.state;
  return {};
}

void GamepadKeys::Change(Pad& pad, uint32_t controls, InputSink& sink) {
  const uint32_t gone = pad.controls & ~controls;
  const uint32_t come = controls & ~pad.controls;
  pad.controls = controls;
  // With d-pad up and stick up both on, ArrowUp counts 2; letting one go leaves 1 and sends
  // nothing.
  for (int c = 0; c < ControlCount; ++c)
    if ((gone & Bit(c)) && --holders_[Map[c].key] == 0) Send(sink, Map[c].key, false);
  for (int c = 0; c < ControlCount; ++c)
    if ((come & Bit(c)) && holders_[Map[c].key]++ == 0) Send(sink, Map[c].key, true);
}

void GamepadKeys::Update(int id, const PadState& state, InputSink& sink) {
  Pad* pad = Find(id);
  // A new pad starts with no controls on, so whatever it already holds is sent as presses.
  if (pad == nullptr) pad = &pads_.emplace_back(Pad{id, {}, 0});
  pad->state = state;
  Change(*pad, Controls(pad->controls, state), sink);
}

void GamepadKeys::Remove(int id, InputSink& sink) {
  Pad* pad = Find(id);
  if (pad == nullptr) return;
  // Must precede the erase: the shared counts would otherwise keep this pad's keys down.
  Change(*pad, 0, sink);
  pads_.erase(pads_.begin() + (pad - pads_.data()));
}

}  // namespace host
