/*
 * Checks the emulated PC keyboard from both sides a program can read: the controller's last byte,
 * which follows each press and release, and the buffer of translated characters. Key events go in
 * as make codes with an extended flag, and the tests compare what then comes out one character at
 * a time. A table covers the US layout under modifiers and locks; the single tests after it cover
 * repeats, the two halves of extended keys, a full and a wrapping buffer, Ctrl+Break, Alt codes,
 * and the two ways of letting go of held keys.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/machine/keyboard.h"

namespace {

using machine::Keyboard;
using machine::KeyCode;

// The flag is part of a key's identity: both Ctrl keys have make code 29, and only the flag tells
// the right one from the left.
constexpr KeyCode LeftShift{42, false}, RightShift{54, false}, Ctrl{29, false}, RightCtrl{29, true}, Alt{56, false},
    CapsLock{58, false}, NumLock{69, false};

// Empties the buffer until no key waits. An extended key fills two entries, 0 and then its scan
// code, so the Up arrow drains as 0, 72.
std::vector<int> Drain(Keyboard& k) {
  std::vector<int> chars;
  while (k.KeyWaiting()) chars.push_back(k.TakeChar());
  return chars;
}

// Leaves the break code, make + 128, as the controller's last byte, and toggles a lock key once.
void Tap(Keyboard& k, KeyCode key) {
  k.KeyDown(key);
  k.KeyUp(key);
}

// One key press in its setting. An empty chars means that the key types nothing. A new keyboard
// has NumLock on, so the keypad cases give digits unless a Shift is held or NumLock is among the
// tapped keys.
struct TranslationCase {
  const char* name;
  std::vector<KeyCode> held;    // pressed before the key, released after it
  std::vector<KeyCode> tapped;  // lock keys tapped first
  KeyCode key;
  std::vector<int> chars;  // what TakeChar gives, in order
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TranslationCase& c, std::ostream* os) { *os << c.name; }

// The fixture holds nothing: each case makes its own Keyboard, so no lock or held key carries over
// into the next.
class KeyTranslation : public ::testing::TestWithParam<TranslationCase> {};

TEST_P(KeyTranslation, GivesTheBiosCharacterAndScanCode) {
  const TranslationCase& c = GetParam();
  Keyboard k;
  // Locks are tapped before the modifiers go down, so that they toggle as plain keys.
  for (KeyCode t : c.tapped) Tap(k, t);
  for (KeyCode h : c.held) k.KeyDown(h);
  k.KeyDown(c.key);
  // This has to come before the release, which replaces the make code with the break code. It
  // holds for keys that type nothing as well.
  EXPECT_EQ(k.LastByte(), c.key.make);
  k.KeyUp(c.key);
  for (KeyCode h : c.held) k.KeyUp(h);
  // Draining only after every release also shows that letting go of the key or its modifiers adds
  // no characters.
  EXPECT_EQ(Drain(k), c.chars);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    UsLayout, KeyTranslation,
    ::testing::Values(
        TranslationCase{"a", {}, {}, {30, false}, {'a'}},
        TranslationCase{"ShiftA", {LeftShift}, {}, {30, false}, {'A'}},
        TranslationCase{"RightShiftZ", {RightShift}, {}, {44, false}, {'Z'}},
        TranslationCase{"CapsQ", {}, {CapsLock}, {16, false}, {'Q'}},
        TranslationCase{"CapsShiftQ", {LeftShift}, {CapsLock}, {16, false}, {'q'}},
        TranslationCase{"CapsLeavesDigits", {}, {CapsLock}, {2, false}, {'1'}},
        TranslationCase{"CapsLeavesPunctuation", {}, {CapsLock}, {39, false}, {';'}},
        TranslationCase{"CapsTwiceIsOff", {}, {CapsLock, CapsLock}, {30, false}, {'a'}},
        TranslationCase{"Digit1", {}, {}, {2, false}, {'1'}},
        TranslationCase{"Digit0", {}, {}, {11, false}, {'0'}},
        TranslationCase{"ShiftDigit1", {LeftShift}, {}, {2, false}, {'!'}},
        TranslationCase{"ShiftDigit2", {LeftShift}, {}, {3, false}, {'@'}},
        TranslationCase{"ShiftDigit0", {RightShift}, {}, {11, false}, {')'}},
        TranslationCase{"Minus", {}, {}, {12, false}, {'-'}},
        TranslationCase{"ShiftMinus", {LeftShift}, {}, {12, false}, {'_'}},
        TranslationCase{"ShiftSlash", {LeftShift}, {}, {53, false}, {'?'}},
        TranslationCase{"Backquote", {}, {}, {41, false}, {'`'}},
        TranslationCase{"CtrlA", {Ctrl}, {}, {30, false}, {1}},
        TranslationCase{"CtrlZ", {Ctrl}, {}, {44, false}, {26}},
        TranslationCase{"RightCtrlC", {RightCtrl}, {}, {46, false}, {3}},
        TranslationCase{"CtrlShiftA", {Ctrl, LeftShift}, {}, {30, false}, {1}},
        TranslationCase{"CtrlDigit2IsNul", {Ctrl}, {}, {3, false}, {0, 3}},
        TranslationCase{"CtrlDigit1Nothing", {Ctrl}, {}, {2, false}, {}},
        TranslationCase{"Enter", {}, {}, {28, false}, {13}},
        TranslationCase{"CtrlEnter", {Ctrl}, {}, {28, false}, {10}},
        TranslationCase{"Esc", {}, {}, {1, false}, {27}},
        TranslationCase{"Backspace", {}, {}, {14, false}, {8}},
        TranslationCase{"Tab", {}, {}, {15, false}, {9}},
        TranslationCase{"ShiftTab", {LeftShift}, {}, {15, false}, {0, 15}},
        TranslationCase{"Space", {}, {}, {57, false}, {32}},
        TranslationCase{"ShiftSpace", {LeftShift}, {}, {57, false}, {32}},
        TranslationCase{"Keypad8NumLock", {}, {}, {72, false}, {'8'}},
        TranslationCase{"Keypad0NumLock", {}, {}, {82, false}, {'0'}},
        TranslationCase{"Keypad5NumLock", {}, {}, {76, false}, {'5'}},
        TranslationCase{"Keypad8ShiftIsUp", {LeftShift}, {}, {72, false}, {0, 72}},
        TranslationCase{"Keypad8NumLockOffIsUp", {}, {NumLock}, {72, false}, {0, 72}},
        TranslationCase{"Keypad5NumLockOffNothing", {}, {NumLock}, {76, false}, {}},
        TranslationCase{"KeypadMinus", {}, {NumLock}, {74, false}, {'-'}},
        TranslationCase{"Up", {}, {}, {72, true}, {0, 72}},
        TranslationCase{"Down", {}, {}, {80, true}, {0, 80}},
        TranslationCase{"Left", {}, {}, {75, true}, {0, 75}},
        TranslationCase{"Right", {}, {}, {77, true}, {0, 77}},
        TranslationCase{"ShiftRightStillArrow", {LeftShift}, {}, {77, true}, {0, 77}},
        TranslationCase{"CtrlLeft", {Ctrl}, {}, {75, true}, {0, 115}},
        TranslationCase{"GreyDelete", {}, {}, {83, true}, {0, 83}},
        TranslationCase{"KeypadEnter", {}, {}, {28, true}, {13}},
        TranslationCase{"F1", {}, {}, {59, false}, {0, 59}},
        TranslationCase{"F10", {}, {}, {68, false}, {0, 68}},
        TranslationCase{"ShiftF1", {LeftShift}, {}, {59, false}, {0, 84}},
        TranslationCase{"CtrlF1", {Ctrl}, {}, {59, false}, {0, 94}},
        TranslationCase{"AltF1", {Alt}, {}, {59, false}, {0, 104}},
        TranslationCase{"AltX", {Alt}, {}, {45, false}, {0, 45}},
        TranslationCase{"AltDigit1", {Alt}, {}, {2, false}, {0, 120}},
        TranslationCase{"AltEsc", {Alt}, {}, {1, false}, {}},
        TranslationCase{"LeftShiftAlone", {}, {}, LeftShift, {}},
        TranslationCase{"RightShiftAlone", {}, {}, RightShift, {}},
        TranslationCase{"CtrlAlone", {}, {}, Ctrl, {}},
        TranslationCase{"RightCtrlAlone", {}, {}, RightCtrl, {}},
        TranslationCase{"AltAlone", {}, {}, Alt, {}},
        TranslationCase{"CapsLockAlone", {}, {}, CapsLock, {}},
        TranslationCase{"NumLockAlone", {}, {}, NumLock, {}}),
    [](const ::testing::TestParamInfo<TranslationCase>& p) { return std::string(p.param.name); });
// clang-format on

TEST(Keyboard, ControllerByteIsMakeWhileDownAndBreakAfterRelease) {
  Keyboard k;
  EXPECT_EQ(k.LastByte(), 0);
  k.KeyDown({77, true});
  EXPECT_EQ(k.LastByte(), 77);
  EXPECT_TRUE(k.IsDown({77, true}));
  EXPECT_FALSE(k.IsDown({77, false}));  // keypad 6 shares the make code but is another key
  k.KeyDown({72, true});
  EXPECT_EQ(k.LastByte(), 72);  // the most recent event wins
  k.KeyUp({72, true});
  // 77 is still held, yet the byte is now 200: a release does not bring back the make code of
  // another held key.
  EXPECT_EQ(k.LastByte(), 72 + 128);
  k.KeyDown({77, true}, true);
  EXPECT_EQ(k.LastByte(), 77);  // a repeat delivers the make code again
  // Three presses, the repeat included, give three pairs; the release of 72 adds nothing.
  EXPECT_EQ(Drain(k), (std::vector<int>{0, 77, 0, 72, 0, 77}));
}

TEST(Keyboard, RepeatPutsTheCharacterAgainButDoesNotToggleLocks) {
  Keyboard k;
  k.KeyDown({30, false});
  k.KeyDown({30, false}, true);
  k.KeyDown({30, false}, true);
  EXPECT_EQ(Drain(k), (std::vector<int>{'a', 'a', 'a'}));
  k.KeyDown(CapsLock);
  k.KeyDown(CapsLock, true);
  k.KeyDown(CapsLock, true);
  EXPECT_TRUE(k.CapsLockOn());
  k.KeyUp(CapsLock);
  // NumLock starts on, so the press turns it off. If the repeat toggled too, it would be on again.
  k.KeyDown(NumLock);
  k.KeyDown(NumLock, true);
  EXPECT_FALSE(k.NumLockOn());
}

TEST(Keyboard, ExtendedKeyIsPendingBetweenItsTwoHalves) {
  Keyboard k;
  Tap(k, {80, true});
  ASSERT_TRUE(k.KeyWaiting());
  EXPECT_EQ(k.TakeChar(), 0);
  EXPECT_TRUE(k.KeyWaiting());  // the scan code is still to come
  // The key leaves the buffer's count as soon as its 0 is taken, so a reader must ask KeyWaiting,
  // not Buffered, whether a scan code is still due.
  EXPECT_EQ(k.Buffered(), 0);
  EXPECT_EQ(k.TakeChar(), 80);
  EXPECT_FALSE(k.KeyWaiting());
}

TEST(Keyboard, FullBufferDropsTheSixteenthKey) {
  Keyboard k;
  const uint8_t letters[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32, 33, 34, 35};  // q..p a..h
  for (uint8_t make : letters) Tap(k, {make, false});
  // Sixteen keys were typed and fifteen fit. The newest is the one lost, and those already waiting
  // keep their order, so only h is missing below.
  EXPECT_EQ(k.Buffered(), Keyboard::BufferCapacity);
  EXPECT_EQ(k.LastByte(), 35 + 128);  // the controller still saw the dropped key
  std::vector<int> chars = Drain(k);
  EXPECT_EQ(chars, (std::vector<int>{'q', 'w', 'e', 'r', 't', 'y', 'u', 'i', 'o', 'p', 'a', 's', 'd', 'f', 'g'}));
  Tap(k, {35, false});  // room again after taking
  EXPECT_EQ(Drain(k), std::vector<int>{'h'});
}

TEST(Keyboard, BufferWrapsAroundItsEnd) {
  Keyboard k;
  std::vector<int> expected;
  // Thirty keys pass through room for fifteen, ten at a time: the buffer never fills, but the
  // second round already runs past its end.
  for (int round = 0; round < 3; ++round) {
    // Make codes 2 to 11 are the digit row, 1 to 9 and then 0.
    for (int i = 0; i < 10; ++i) Tap(k, {static_cast<uint8_t>(2 + i), false});
    std::vector<int> chars = Drain(k);
    EXPECT_EQ(chars, (std::vector<int>{'1', '2', '3', '4', '5', '6', '7', '8', '9', '0'})) << "round " << round;
  }
}

TEST(Keyboard, CtrlBreakSetsTheFlagAndLeavesOneEmptyKey) {
  Keyboard k;
  // Two waiting letters give CtrlBreak something to flush.
  Tap(k, {30, false});
  Tap(k, {48, false});
  uint64_t before = k.Events();
  k.CtrlBreak();
  EXPECT_GT(k.Events(), before);
  EXPECT_TRUE(k.BreakPending());
  ASSERT_TRUE(k.KeyWaiting());
  EXPECT_EQ(k.Buffered(), 1);  // the keys typed before are flushed
  // A 0 alone does not prove an extended key; whether a second half follows is for KeyWaiting to
  // say.
  EXPECT_EQ(k.TakeChar(), 0);
  EXPECT_FALSE(k.KeyWaiting());  // an empty key has no second half
  // Taking the empty key does not clear the flag, which stays up until ClearBreak.
  EXPECT_TRUE(k.BreakPending());
  k.ClearBreak();
  EXPECT_FALSE(k.BreakPending());
}

TEST(Keyboard, AltWithKeypadDigitsTypesThatCharacterOnRelease) {
  Keyboard k;
  k.KeyDown(Alt);
  // The digits build a decimal number, 1, then 12, then 129, and none of them reaches the buffer
  // while Alt is down.
  for (uint8_t make : {uint8_t{79}, uint8_t{80}, uint8_t{73}}) Tap(k, {make, false});  // keypad 1, 2, 9: code 129
  EXPECT_FALSE(k.KeyWaiting());
  k.KeyUp(Alt);
  EXPECT_EQ(Drain(k), std::vector<int>{129});
  // The second press also shows that the collected code was used up: 129 is not typed again.
  k.KeyDown(Alt);
  k.KeyUp(Alt);  // Alt alone still types nothing
  EXPECT_FALSE(k.KeyWaiting());
}

TEST(Keyboard, ReleaseAllReleasesEveryHeldKey) {
  Keyboard k;
  k.KeyDown(LeftShift);
  k.KeyDown({77, true});
  k.KeyDown({30, false});
  // Throws away what the presses typed, so that the last check sees only the new key.
  Drain(k);
  uint64_t before = k.Events();
  k.ReleaseAll();
  // Three keys are held, and each release has to count as an event of its own.
  EXPECT_GE(k.Events(), before + 3);
  EXPECT_FALSE(k.IsDown(LeftShift));
  EXPECT_FALSE(k.IsDown({77, true}));
  EXPECT_FALSE(k.IsDown({30, false}));
  EXPECT_GE(k.LastByte(), 128);  // a break code, not a make code the game would act on
  k.KeyDown({30, false});
  EXPECT_EQ(Drain(k), std::vector<int>{'a'});  // Shift no longer applies
  EXPECT_FALSE(k.KeyWaiting());
}

TEST(Keyboard, EveryEventCountsAndResetForgetsEverything) {
  Keyboard k;
  uint64_t n = k.Events();
  k.KeyDown(LeftShift);
  EXPECT_EQ(k.Events(), n + 1);
  k.KeyUp(LeftShift);
  EXPECT_EQ(k.Events(), n + 2);
  // A repeat counts as an event too, even with no press before it.
  k.KeyDown({30, false}, true);
  EXPECT_EQ(k.Events(), n + 3);
  // From here to Reset the keyboard is filled with state to forget: CapsLock on, a key held, the
  // break flag set and an empty key waiting.
  Tap(k, CapsLock);
  k.KeyDown({30, false});
  k.CtrlBreak();
  k.Reset();
  EXPECT_FALSE(k.KeyWaiting());
  EXPECT_FALSE(k.BreakPending());
  EXPECT_FALSE(k.CapsLockOn());
  // Reset returns to the state of a new keyboard, where NumLock is on, rather than turning every
  // lock off.
  EXPECT_TRUE(k.NumLockOn());
  EXPECT_FALSE(k.IsDown({30, false}));
  // Unlike ReleaseAll, which leaves a break code behind, Reset puts the byte back to 0.
  EXPECT_EQ(k.LastByte(), 0);
}

}  // namespace
