/*
 * Turns a KeyboardEvent.code string into a USB HID key and decides whether the page must keep its
 * hands off that key. A lookup works out the letters by arithmetic first, then scans a constant
 * table from front to back. Nothing here changes at run time, so calls need no setup and no order.
 * GameTakes rests on the same lookup, so a name that cannot be resolved stays with the page.
 */
#include "platform/host_web/dom_keys.h"

#include "platform/host_common/pc_keyboard.h"

namespace web_host {

namespace {

using namespace host::usb;

// clang-format off
constexpr DomKey Keys[] = {
    {"Escape", Escape}, {"Digit1", Digit1}, {"Digit2", Digit1 + 1}, {"Digit3", Digit1 + 2},
    {"Digit4", Digit1 + 3}, {"Digit5", Digit1 + 4}, {"Digit6", Digit1 + 5}, {"Digit7", Digit1 + 6},
    {"Digit8", Digit1 + 7}, {"Digit9", Digit1 + 8}, {"Digit0", Digit0}, {"Minus", Minus}, {"Equal", Equal},
    {"Backspace", Backspace}, {"Tab", Tab}, {"BracketLeft", BracketLeft}, {"BracketRight", BracketRight},
    {"Enter", Enter}, {"ControlLeft", ControlLeft}, {"Semicolon", Semicolon}, {"Quote", Quote},
    {"Backquote", Backquote}, {"ShiftLeft", ShiftLeft}, {"Backslash", Backslash}, {"IntlHash", IntlHash},
    {"Comma", Comma}, {"Period", Period}, {"Slash", Slash}, {"ShiftRight", ShiftRight},
    {"NumpadMultiply", NumpadMultiply}, {"AltLeft", AltLeft}, {"Space", Space}, {"CapsLock", CapsLock},
    {"F1", F1}, {"F2", F1 + 1}, {"F3", F1 + 2}, {"F4", F1 + 3}, {"F5", F1 + 4}, {"F6", F1 + 5}, {"F7", F1 + 6},
    {"F8", F1 + 7}, {"F9", F1 + 8}, {"F10", F1 + 9}, {"F11", F1 + 10}, {"F12", F12}, {"NumLock", NumLock},
    {"ScrollLock", ScrollLock}, {"Numpad1", Numpad1}, {"Numpad2", Numpad1 + 1}, {"Numpad3", Numpad1 + 2},
    {"Numpad4", Numpad1 + 3}, {"Numpad5", Numpad1 + 4}, {"Numpad6", Numpad1 + 5}, {"Numpad7", Numpad1 + 6},
    {"Numpad8", Numpad1 + 7}, {"Numpad9", Numpad1 + 8}, {"Numpad0", Numpad0}, {"NumpadSubtract", NumpadSubtract},
    {"NumpadAdd", NumpadAdd}, {"NumpadDecimal", NumpadDecimal}, {"IntlBackslash", IntlBackslash},
    {"KanaMode", KanaMode}, {"IntlRo", IntlRo}, {"Convert", Convert}, {"NonConvert", NonConvert},
    {"IntlYen", IntlYen}, {"NumpadEnter", NumpadEnter}, {"ControlRight", ControlRight},
    {"NumpadDivide", NumpadDivide}, {"PrintScreen", PrintScreen}, {"AltRight", AltRight}, {"Home", Home},
    {"ArrowUp", ArrowUp}, {"PageUp", PageUp}, {"ArrowLeft", ArrowLeft}, {"ArrowRight", ArrowRight},
    {"End", End}, {"ArrowDown", ArrowDown}, {"PageDown", PageDown}, {"Insert", Insert}, {"Delete", Delete},
    {"MetaLeft", MetaLeft}, {"MetaRight", MetaRight}, {"ContextMenu", ContextMenu}, {"Power", Power},
    {"Sleep", Sleep}, {"Pause", Pause}, {"Cancel", Cancel},
    // Older browsers' names of the Windows keys.
    {"OSLeft", MetaLeft}, {"OSRight", MetaRight},
};
// clang-format on

// The letters: KeyA to KeyZ.
std::optional<host::UsbKey> Letter(std::string_view code) {
  // The length test comes first, so code[3] exists when it is read. HID numbers the letters in
  // alphabetical order, so KeyC gives A + 2, while Keya and KeyAB give nothing.
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
    return static_cast<host::UsbKey>(A + (code[3] - 'A'));
  return std::nullopt;
}

}  // namespace

// The span views the constant table, which lives as long as the program. The letters are not in
// it: they exist only in Letter.
std::span<const DomKey> DomKeys() { return Keys; }

std::optional<host::UsbKey> UsbKeyForDomCode(std::string_view code) {
  if (std::optional<host::UsbKey> letter = Letter(code)) return letter;
  // Names must match whole and in case. Two names may share a key, as MetaLeft and OSLeft do.
  for (const DomKey& k : Keys)
    if (k.code == code) return k.key;
  return std::nullopt;
}

bool GameTakes(std::string_view code) {
  const std::optional<host::UsbKey> key = UsbKeyForDomCode(code);
  // Pause and Cancel count even if PcKey yields nothing for them. The answer does not depend on a
  // running game, so zemk_key withholds these keys from the page between runs too.
  return key && (host::PcKey(*key) || *key == Pause || *key == Cancel);
}

}  // namespace web_host
