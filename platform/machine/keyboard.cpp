#include "platform/machine/keyboard.h"

#include <cstddef>
#include <iterator>

namespace machine {

namespace {

// Set-1 make codes of the keys the translation treats specially.
constexpr uint8_t ScanCtrl = 29, ScanLeftShift = 42, ScanRightShift = 54, ScanAlt = 56, ScanCapsLock = 58,
                  ScanNumLock = 69, ScanScrollLock = 70;

// What a key gives in the BIOS buffer: the character unshifted and shifted, the
// character with Ctrl (-1: nothing), and the scan code put with Alt (-1: nothing;
// Alt keys give character 0).
struct Translation {
  int plain;
  int shifted;
  int ctrl;
  int alt;
};

// Main block of the US layout, by make code; plain 0 marks a key without characters.
constexpr Translation MainKeys[] = {
    /* 0 */ {0, 0, -1, -1},
    /* 1 Esc */ {27, 27, 27, -1},
    /* 2 1 */ {'1', '!', -1, 120},
    /* 3 2 */ {'2', '@', 0, 121},  // Ctrl+2 is the NUL character, put as 0 and scan code 3
    /* 4 3 */ {'3', '#', -1, 122},
    /* 5 4 */ {'4', '$', -1, 123},
    /* 6 5 */ {'5', '%', -1, 124},
    /* 7 6 */ {'6', '^', 30, 125},
    /* 8 7 */ {'7', '&', -1, 126},
    /* 9 8 */ {'8', '*', -1, 127},
    /* 10 9 */ {'9', '(', -1, 128},
    /* 11 0 */ {'0', ')', -1, 129},
    /* 12 - */ {'-', '_', 31, 130},
    /* 13 = */ {'=', '+', -1, 131},
    /* 14 Backspace */ {8, 8, 127, -1},
    /* 15 Tab */ {9, 0, -1, -1},  // Shift+Tab: character 0, scan code 15
    /* 16 */ {'q', 'Q', 17, 16},
    /* 17 */ {'w', 'W', 23, 17},
    /* 18 */ {'e', 'E', 5, 18},
    /* 19 */ {'r', 'R', 18, 19},
    /* 20 */ {'t', 'T', 20, 20},
    /* 21 */ {'y', 'Y', 25, 21},
    /* 22 */ {'u', 'U', 21, 22},
    /* 23 */ {'i', 'I', 9, 23},
    /* 24 */ {'o', 'O', 15, 24},
    /* 25 */ {'p', 'P', 16, 25},
    /* 26 */ {'[', '{', 27, -1},
    /* 27 */ {']', '}', 29, -1},
    /* 28 Enter */ {13, 13, 10, -1},
    /* 29 Ctrl */ {0, 0, -1, -1},
    /* 30 */ {'a', 'A', 1, 30},
    /* 31 */ {'s', 'S', 19, 31},
    /* 32 */ {'d', 'D', 4, 32},
    /* 33 */ {'f', 'F', 6, 33},
    /* 34 */ {'g', 'G', 7, 34},
    /* 35 */ {'h', 'H', 8, 35},
    /* 36 */ {'j', 'J', 10, 36},
    /* 37 */ {'k', 'K', 11, 37},
    /* 38 */ {'l', 'L', 12, 38},
    /* 39 */ {';', ':', -1, -1},
    /* 40 */ {'\'', '"', -1, -1},
    /* 41 */ {'`', '~', -1, -1},
    /* 42 LShift */ {0, 0, -1, -1},
    /* 43 */ {'\\', '|', 28, -1},
    /* 44 */ {'z', 'Z', 26, 44},
    /* 45 */ {'x', 'X', 24, 45},
    /* 46 */ {'c', 'C', 3, 46},
    /* 47 */ {'v', 'V', 22, 47},
    /* 48 */ {'b', 'B', 2, 48},
    /* 49 */ {'n', 'N', 14, 49},
    /* 50 */ {'m', 'M', 13, 50},
    /* 51 */ {',', '<', -1, -1},
    /* 52 */ {'.', '>', -1, -1},
    /* 53 */ {'/', '?', -1, -1},
    /* 54 RShift */ {0, 0, -1, -1},
    /* 55 keypad * */ {'*', '*', -1, -1},
    /* 56 Alt */ {0, 0, -1, -1},
    /* 57 Space */ {' ', ' ', ' ', ' '},  // Alt+Space gives a plain space
};

bool IsLetter(int c) { return c >= 'a' && c <= 'z'; }

// Keypad keys 71 to 83 with Num Lock (or Shift) giving digits, or cursor keys otherwise.
constexpr char KeypadDigits[] = "789-456+1230.";

// The scan code Ctrl gives a cursor key (Home, PgUp, Left, Right, End, PgDn); 0 for
// the others, which give nothing with Ctrl.
uint8_t CtrlCursorScan(uint8_t make) {
  switch (make) {
    case 71: return 119;
    case 73: return 132;
    case 75: return 115;
    case 77: return 116;
    case 79: return 117;
    case 81: return 118;
    default: return 0;
  }
}

}  // namespace

void Keyboard::Reset() { *this = Keyboard{}; }

bool Keyboard::IsDown(KeyCode key) const {
  int bit = (key.make & 0x7F) + (key.extended ? 128 : 0);
  return (down_[static_cast<std::size_t>(bit / 8)] >> (bit % 8) & 1) != 0;
}

void Keyboard::SetDown(KeyCode key, bool down) {
  int bit = (key.make & 0x7F) + (key.extended ? 128 : 0);
  auto mask = static_cast<uint8_t>(1u << (bit % 8));
  uint8_t& byte = down_[static_cast<std::size_t>(bit / 8)];
  byte = static_cast<uint8_t>(down ? byte | mask : byte & ~mask);
}

void Keyboard::Push(uint8_t ch, uint8_t scan) {
  if (count_ == BufferCapacity) return;  // a full buffer drops the key (the BIOS would beep)
  buffer_[static_cast<std::size_t>((head_ + count_) % BufferCapacity)] = {ch, scan};
  ++count_;
}

uint8_t Keyboard::TakeChar() {
  if (pending_scan_ != 0) {
    uint8_t scan = pending_scan_;
    pending_scan_ = 0;
    return scan;
  }
  if (count_ == 0) return 0;
  Entry e = buffer_[static_cast<std::size_t>(head_)];
  head_ = (head_ + 1) % BufferCapacity;
  --count_;
  if (e.ch == 0) pending_scan_ = e.scan;
  return e.ch;
}

void Keyboard::KeyDown(KeyCode key, bool repeat) {
  ++events_;
  last_byte_ = key.make;
  const bool was_down = IsDown(key);
  SetDown(key, true);
  const uint8_t make = key.make;
  const bool shift = IsDown({ScanLeftShift, false}) || IsDown({ScanRightShift, false});
  const bool ctrl = IsDown({ScanCtrl, false}) || IsDown({ScanCtrl, true});
  const bool alt = IsDown({ScanAlt, false}) || IsDown({ScanAlt, true});

  // Locks toggle on the press itself, not on its typematic repeats.
  const bool fresh = !repeat && !was_down;
  if (!key.extended && make == ScanCapsLock) {
    if (fresh) caps_lock_ = !caps_lock_;
    return;
  }
  if (!key.extended && make == ScanNumLock) {
    if (fresh) num_lock_ = !num_lock_;
    return;
  }
  if (!key.extended && (make == ScanScrollLock || make == ScanLeftShift || make == ScanRightShift)) return;
  if (make == ScanCtrl || make == ScanAlt) return;  // either side

  if (key.extended) {
    switch (make) {
      case 28:  // keypad Enter
        Push(ctrl ? 10 : 13, 28);
        return;
      case 53:  // keypad /
        if (!alt && !ctrl) Push('/', 53);
        return;
      case 71:  // the grey cursor keys, below
      case 72:
      case 73:
      case 75:
      case 77:
      case 79:
      case 80:
      case 81:
      case 82:
      case 83: break;
      default: return;
    }
    if (alt) return;
    if (ctrl) {
      if (uint8_t scan = CtrlCursorScan(make)) Push(0, scan);
      return;
    }
    Push(0, make);
    return;
  }

  if (make >= 59 && make <= 68) {  // F1 to F10
    int base = alt ? 104 : ctrl ? 94 : shift ? 84 : 59;
    Push(0, static_cast<uint8_t>(base + make - 59));
    return;
  }
  if (make == 87 || make == 88) {  // F11, F12
    int base = alt ? 139 : ctrl ? 137 : shift ? 135 : 133;
    Push(0, static_cast<uint8_t>(base + make - 87));
    return;
  }
  if (make >= 71 && make <= 83) {  // keypad
    char digit = KeypadDigits[make - 71];
    if (alt) {
      if (digit >= '0' && digit <= '9') {
        alt_code_ = static_cast<uint8_t>(alt_code_ * 10 + (digit - '0'));
        alt_composing_ = true;
      }
      return;
    }
    if (digit == '-' || digit == '+') {
      Push(static_cast<uint8_t>(digit), make);
      return;
    }
    if (ctrl) {
      if (uint8_t scan = CtrlCursorScan(make)) Push(0, scan);
      return;
    }
    if (num_lock_ != shift) {  // Shift inverts Num Lock
      Push(static_cast<uint8_t>(digit), make);
    } else if (make != 76) {  // keypad 5 has no cursor function
      Push(0, make);
    }
    return;
  }
  if (make >= std::size(MainKeys)) return;

  const Translation& t = MainKeys[make];
  if (alt) {
    if (t.alt >= 0) Push(make == 57 ? ' ' : 0, static_cast<uint8_t>(make == 57 ? 57 : t.alt));
    return;
  }
  if (ctrl) {
    if (t.ctrl >= 0) Push(static_cast<uint8_t>(t.ctrl), make);
    return;
  }
  int ch = (IsLetter(t.plain) ? shift != caps_lock_ : shift) ? t.shifted : t.plain;
  Push(static_cast<uint8_t>(ch), make);
}

void Keyboard::KeyUp(KeyCode key) {
  ++events_;
  last_byte_ = static_cast<uint8_t>(key.make | 0x80);
  SetDown(key, false);
  if (key.make == ScanAlt && !IsDown({ScanAlt, false}) && !IsDown({ScanAlt, true})) {
    // Alt released after digits typed on the keypad: the character of that code.
    if (alt_composing_) Push(alt_code_, 0);
    alt_composing_ = false;
    alt_code_ = 0;
  }
}

void Keyboard::CtrlBreak() {
  ++events_;
  // The BIOS empties its buffer, sets the break flag and stores an empty key, so a
  // program waiting for a key wakes up. The Break key's release is the last byte.
  head_ = 0;
  count_ = 0;
  Push(0, 0);
  break_flag_ = true;
  last_byte_ = 0x46 | 0x80;
}

void Keyboard::ReleaseAll() {
  alt_composing_ = false;
  alt_code_ = 0;
  for (int bit = 0; bit < 256; ++bit) {
    KeyCode key{static_cast<uint8_t>(bit & 0x7F), bit >= 128};
    if (IsDown(key)) {
      ++events_;
      last_byte_ = static_cast<uint8_t>(key.make | 0x80);
      SetDown(key, false);
    }
  }
}

}  // namespace machine
