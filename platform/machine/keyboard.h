// The keyboard controller's data byte and the BIOS keyboard buffer, as a PC with
// a US layout fills them from key events.
#pragma once

#include <array>
#include <cstdint>

namespace machine {

// A key of the PC keyboard: its set-1 make code, and whether it sends the E0 prefix
// (grey arrows, grey Insert/Delete/Home/End/PgUp/PgDn, right Ctrl/Alt, keypad Enter and /).
struct KeyCode {
  uint8_t make = 0;
  bool extended = false;
  friend bool operator==(KeyCode, KeyCode) = default;
};

class Keyboard {
 public:
  static constexpr int BufferCapacity = 15;

  void Reset();

  // A key event from the host. A repeat is a typematic repeat of a key already down.
  void KeyDown(KeyCode key, bool repeat = false);
  void KeyUp(KeyCode key);
  // Ctrl+Break as one event: sets the break flag and puts an empty key in the buffer.
  void CtrlBreak();
  // Releases every key that is down (the game sees the break codes), e.g. on focus loss.
  void ReleaseAll();

  uint8_t LastByte() const { return last_byte_; }
  bool KeyWaiting() const { return count_ > 0 || pending_scan_ != 0; }
  // Takes the next character; only call when KeyWaiting() is true.
  uint8_t TakeChar();
  bool BreakPending() const { return break_flag_; }
  void ClearBreak() { break_flag_ = false; }
  bool IsDown(KeyCode key) const;
  bool CapsLockOn() const { return caps_lock_; }
  bool NumLockOn() const { return num_lock_; }
  // Entries waiting in the buffer (a pending second half not counted).
  int Buffered() const { return count_; }
  // Bumps on every event, so a host can tell that something happened.
  uint64_t Events() const { return events_; }

 private:
  struct Entry {
    uint8_t ch;
    uint8_t scan;
  };
  void Push(uint8_t ch, uint8_t scan);
  void SetDown(KeyCode key, bool down);

  uint8_t last_byte_ = 0;
  std::array<Entry, BufferCapacity> buffer_{};
  int head_ = 0;
  int count_ = 0;
  uint8_t pending_scan_ = 0;  // second half of an extended key taken by TakeChar
  bool break_flag_ = false;
  bool caps_lock_ = false;
  bool num_lock_ = true;
  bool alt_composing_ = false;      // keypad digits typed while Alt is down
  uint8_t alt_code_ = 0;            // the character code they make so far
  std::array<uint8_t, 32> down_{};  // bit set of make codes held, normal and extended
  uint64_t events_ = 0;
};

}  // namespace machine
