/*
 * Translates USB key numbers into PC make codes and decides for each key event whether the machine
 * gets it as a key, as Ctrl-Break, or not at all. The list of keys is turned into an array indexed
 * by key number, so PcKey is a single lookup. KeyRouter::Route checks its own combinations first
 * and asks PcKey only for what remains. Its one piece of state is the set of held-back keys, which
 * ties a release to the way its press was handled.
 */
#include "platform/host_common/pc_keyboard.h"

#include <array>

namespace host {

namespace {

// One row of the list. The make code alone does not identify a key: 0x1C is Enter, and with
// extended set it is the keypad's Enter.
struct Entry {
  UsbKey key;
  uint8_t make;
  bool extended;
};

// A 104-key PC keyboard plus the ISO 102nd key and the Japanese keys.
constexpr Entry Keys[] = {
    {usb::Escape, 0x01, false},
    {usb::Digit1 + 0, 0x02, false},
    {usb::Digit1 + 1, 0x03, false},
    {usb::Digit1 + 2, 0x04, false},
    {usb::Digit1 + 3, 0x05, false},
    {usb::Digit1 + 4, 0x06, false},
    {usb::Digit1 + 5, 0x07, false},
    {usb::Digit1 + 6, 0x08, false},
    {usb::Digit1 + 7, 0x09, false},
    {usb::Digit1 + 8, 0x0A, false},
    {usb::Digit0, 0x0B, false},
    {usb::Minus, 0x0C, false},
    {usb::Equal, 0x0D, false},
    {usb::Backspace, 0x0E, false},
    {usb::Tab, 0x0F, false},
    {usb::A + 'Q' - 'A', 0x10, false},
    {usb::A + 'W' - 'A', 0x11, false},
    {usb::A + 'E' - 'A', 0x12, false},
    {usb::A + 'R' - 'A', 0x13, false},
    {usb::A + 'T' - 'A', 0x14, false},
    {usb::A + 'Y' - 'A', 0x15, false},
    {usb::A + 'U' - 'A', 0x16, false},
    {usb::A + 'I' - 'A', 0x17, false},
    {usb::A + 'O' - 'A', 0x18, false},
    {usb::A + 'P' - 'A', 0x19, false},
    {usb::BracketLeft, 0x1A, false},
    {usb::BracketRight, 0x1B, false},
    {usb::Enter, 0x1C, false},
    {usb::ControlLeft, 0x1D, false},
    {usb::A + 'A' - 'A', 0x1E, false},
    {usb::A + 'S' - 'A', 0x1F, false},
    {usb::A + 'D' - 'A', 0x20, false},
    {usb::A + 'F' - 'A', 0x21, false},
    {usb::A + 'G' - 'A', 0x22, false},
    {usb::A + 'H' - 'A', 0x23, false},
    {usb::A + 'J' - 'A', 0x24, false},
    {usb::A + 'K' - 'A', 0x25, false},
    {usb::A + 'L' - 'A', 0x26, false},
    {usb::Semicolon, 0x27, false},
    {usb::Quote, 0x28, false},
    {usb::Backquote, 0x29, false},
    {usb::ShiftLeft, 0x2A, false},
    {usb::Backslash, 0x2B, false},
    {usb::IntlHash, 0x2B, false},  // the ISO key left of Enter sits where the US backslash is
    {usb::A + 'Z' - 'A', 0x2C, false},
    {usb::A + 'X' - 'A', 0x2D, false},
    {usb::A + 'C' - 'A', 0x2E, false},
    {usb::A + 'V' - 'A', 0x2F, false},
    {usb::A + 'B' - 'A', 0x30, false},
    {usb::A + 'N' - 'A', 0x31, false},
    {usb::A + 'M' - 'A', 0x32, false},
    {usb::Comma, 0x33, false},
    {usb::Period, 0x34, false},
    {usb::Slash, 0x35, false},
    {usb::ShiftRight, 0x36, false},
    {usb::NumpadMultiply, 0x37, false},
    {usb::AltLeft, 0x38, false},
    {usb::Space, 0x39, false},
    {usb::CapsLock, 0x3A, false},
    {usb::F1 + 0, 0x3B, false},
    {usb::F1 + 1, 0x3C, false},
    {usb::F1 + 2, 0x3D, false},
    {usb::F1 + 3, 0x3E, false},
    {usb::F1 + 4, 0x3F, false},
    {usb::F1 + 5, 0x40, false},
    {usb::F1 + 6, 0x41, false},
    {usb::F1 + 7, 0x42, false},
    {usb::F1 + 8, 0x43, false},
    {usb::F1 + 9, 0x44, false},
    {usb::NumLock, 0x45, false},
    {usb::ScrollLock, 0x46, false},
    {usb::Numpad1 + 6, 0x47, false},  // keypad 7
    {usb::Numpad1 + 7, 0x48, false},
    {usb::Numpad1 + 8, 0x49, false},
    {usb::NumpadSubtract, 0x4A, false},
    {usb::Numpad1 + 3, 0x4B, false},  // keypad 4
    {usb::Numpad1 + 4, 0x4C, false},
    {usb::Numpad1 + 5, 0x4D, false},
    {usb::NumpadAdd, 0x4E, false},
    {usb::Numpad1 + 0, 0x4F, false},  // keypad 1
    {usb::Numpad1 + 1, 0x50, false},
    {usb::Numpad1 + 2, 0x51, false},
    {usb::Numpad0, 0x52, false},
    {usb::NumpadDecimal, 0x53, false},
    {usb::SysReq, 0x54, false},  // Alt+Print Screen
    {usb::IntlBackslash, 0x56, false},
    {usb::F1 + 10, 0x57, false},
    {usb::F12, 0x58, false},
    {usb::KanaMode, 0x70, false},  // Katakana/Hiragana
    {usb::IntlRo, 0x73, false},
    {usb::Convert, 0x79, false},     // Henkan
    {usb::NonConvert, 0x7B, false},  // Muhenkan
    {usb::IntlYen, 0x7D, false},
    // The grey keys, sent with the E0 prefix.
    {usb::NumpadEnter, 0x1C, true},
    {usb::ControlRight, 0x1D, true},
    {usb::NumpadDivide, 0x35, true},
    {usb::PrintScreen, 0x37, true},
    {usb::AltRight, 0x38, true},
    {usb::Home, 0x47, true},
    {usb::ArrowUp, 0x48, true},
    {usb::PageUp, 0x49, true},
    {usb::ArrowLeft, 0x4B, true},
    {usb::ArrowRight, 0x4D, true},
    {usb::End, 0x4F, true},
    {usb::ArrowDown, 0x50, true},
    {usb::PageDown, 0x51, true},
    {usb::Insert, 0x52, true},
    {usb::Delete, 0x53, true},
    {usb::MetaLeft, 0x5B, true},
    {usb::MetaRight, 0x5C, true},
    {usb::ContextMenu, 0x5D, true},
    {usb::Power, 0x5E, true},
    {usb::Sleep, 0x5F, true},
};

// The list reordered for direct access by key number. Keys without a row keep make 0, which PcKey
// relies on; if a key had two rows, the later one would win. Two keys may share a code, as
// Backslash and IntlHash do with 0x2B.
struct Table {
  std::array<machine::KeyCode, usb::Count> key{};  // make 0: no PC key
  constexpr Table() {
    for (const Entry& e : Keys) key[e.key] = {e.make, e.extended};
  }
};

// Built during compilation, so it is ready before any start-up code runs, and a row with a key
// number outside the array would not compile.
constexpr Table KeysByUsage;

// Either Enter key works for the full-screen toggle.
bool IsEnter(UsbKey key) { return key == usb::Enter || key == usb::NumpadEnter; }

}  // namespace

std::optional<machine::KeyCode> PcKey(UsbKey key) {
  // Numbers beyond the array are turned away before they can index it; a key inside it but without
  // a row, such as Pause, ends at the make 0 test instead.
  if (key >= usb::Count) return std::nullopt;
  machine::KeyCode code = KeysByUsage.key[key];
  if (code.make == 0) return std::nullopt;
  return code;
}

// The order of the tests matters: held-back keys, then repeats, then the combinations, then the
// plain lookup. An empty result has kind None, so the caller has nothing to do.
KeyAction KeyRouter::Route(const KeyInput& input) {
  const UsbKey key = input.key;
  if (key >= usb::Count) return {};
  // This comes before any look at the modifiers, because Alt may be let go first. Alt down, Enter
  // down toggles and sets the bit; Alt up passes as a normal key; Enter up then arrives with alt
  // false, yet is still swallowed and clears the bit. The next Enter goes through again.
  if (held_back_[key]) {
    // The press went to the host; so does its release.
    if (!input.down) held_back_[key] = false;
    return {};
  }
  // Being ahead of the combinations, this also stops a held Enter from toggling the screen when
  // Alt is pressed later.
  if (input.down && input.repeat) return {};
  if (input.down) {
    if (IsEnter(key) && input.alt) {
      held_back_[key] = true;
      return {KeyAction::ToggleFullscreen, {}, false};
    }
    // Pause alone falls through to PcKey and yields nothing, while Cancel counts as Break without
    // Ctrl. The action is sent once, on the press; no release follows it.
    if ((key == usb::Pause && input.ctrl) || key == usb::Cancel) {
      held_back_[key] = true;
      return {KeyAction::CtrlBreak, {}, false};
    }
  }
  // Releases skip the combinations above. If Enter went down before Alt, its release is still
  // passed on although Alt is now held; otherwise the machine would see Enter stuck down.
  std::optional<machine::KeyCode> code = PcKey(key);
  if (!code) return {};
  return {KeyAction::Key, *code, input.down};
}

}  // namespace host
