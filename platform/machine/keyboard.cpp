// Placeholder; the keyboard model replaces it.
#include "platform/machine/keyboard.h"
namespace machine {
void Keyboard::Reset() { *this = Keyboard{}; }
void Keyboard::KeyDown(KeyCode key, bool) { last_byte_ = key.make; ++events_; }
void Keyboard::KeyUp(KeyCode key) { last_byte_ = static_cast<uint8_t>(key.make | 0x80); ++events_; }
void Keyboard::CtrlBreak() { break_flag_ = true; }
void Keyboard::ReleaseAll() {}
uint8_t Keyboard::TakeChar() { return 0; }
bool Keyboard::IsDown(KeyCode) const { return false; }
void Keyboard::Push(uint8_t, uint8_t) {}
void Keyboard::SetDown(KeyCode, bool) {}
}  // namespace machine
