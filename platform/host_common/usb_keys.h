// Keys by their place on the keyboard, as USB HID reports them (usage page 7).
// SDL's scancodes are these numbers, and the browser's KeyboardEvent.code names
// map onto them, so every front end speaks the same key identity.
#pragma once

#include <cstdint>

namespace host {

using UsbKey = uint16_t;

namespace usb {
constexpr UsbKey A = 0x04;  // A to Z follow in order up to 0x1D
constexpr UsbKey Z = 0x1D;
constexpr UsbKey Digit1 = 0x1E;  // 1 to 9, then 0
constexpr UsbKey Digit0 = 0x27;
constexpr UsbKey Enter = 0x28;
constexpr UsbKey Escape = 0x29;
constexpr UsbKey Backspace = 0x2A;
constexpr UsbKey Tab = 0x2B;
constexpr UsbKey Space = 0x2C;
constexpr UsbKey Minus = 0x2D;
constexpr UsbKey Equal = 0x2E;
constexpr UsbKey BracketLeft = 0x2F;
constexpr UsbKey BracketRight = 0x30;
constexpr UsbKey Backslash = 0x31;
constexpr UsbKey IntlHash = 0x32;  // the ISO key left of Enter
constexpr UsbKey Semicolon = 0x33;
constexpr UsbKey Quote = 0x34;
constexpr UsbKey Backquote = 0x35;
constexpr UsbKey Comma = 0x36;
constexpr UsbKey Period = 0x37;
constexpr UsbKey Slash = 0x38;
constexpr UsbKey CapsLock = 0x39;
constexpr UsbKey F1 = 0x3A;  // F1 to F12 follow in order
constexpr UsbKey F12 = 0x45;
constexpr UsbKey PrintScreen = 0x46;
constexpr UsbKey ScrollLock = 0x47;
constexpr UsbKey Pause = 0x48;
constexpr UsbKey Insert = 0x49;
constexpr UsbKey Home = 0x4A;
constexpr UsbKey PageUp = 0x4B;
constexpr UsbKey Delete = 0x4C;
constexpr UsbKey End = 0x4D;
constexpr UsbKey PageDown = 0x4E;
constexpr UsbKey ArrowRight = 0x4F;
constexpr UsbKey ArrowLeft = 0x50;
constexpr UsbKey ArrowDown = 0x51;
constexpr UsbKey ArrowUp = 0x52;
constexpr UsbKey NumLock = 0x53;
constexpr UsbKey NumpadDivide = 0x54;
constexpr UsbKey NumpadMultiply = 0x55;
constexpr UsbKey NumpadSubtract = 0x56;
constexpr UsbKey NumpadAdd = 0x57;
constexpr UsbKey NumpadEnter = 0x58;
constexpr UsbKey Numpad1 = 0x59;  // 1 to 9, then 0
constexpr UsbKey Numpad0 = 0x62;
constexpr UsbKey NumpadDecimal = 0x63;
constexpr UsbKey IntlBackslash = 0x64;  // the ISO key right of left Shift
constexpr UsbKey ContextMenu = 0x65;
constexpr UsbKey Power = 0x66;
constexpr UsbKey NumpadEqual = 0x67;
constexpr UsbKey F13 = 0x68;
constexpr UsbKey IntlRo = 0x87;
constexpr UsbKey KanaMode = 0x88;
constexpr UsbKey IntlYen = 0x89;
constexpr UsbKey Convert = 0x8A;
constexpr UsbKey NonConvert = 0x8B;
constexpr UsbKey SysReq = 0x9A;
constexpr UsbKey Cancel = 0x9B;  // a keyboard's own Break key
constexpr UsbKey ControlLeft = 0xE0;
constexpr UsbKey ShiftLeft = 0xE1;
constexpr UsbKey AltLeft = 0xE2;
constexpr UsbKey MetaLeft = 0xE3;
constexpr UsbKey ControlRight = 0xE4;
constexpr UsbKey ShiftRight = 0xE5;
constexpr UsbKey AltRight = 0xE6;
constexpr UsbKey MetaRight = 0xE7;
// Outside the keyboard page (generic desktop's System Sleep); SDL gives it this number.
constexpr UsbKey Sleep = 0x11A;
// Every key identity is below this.
constexpr UsbKey Count = 0x200;
}  // namespace usb

}  // namespace host
