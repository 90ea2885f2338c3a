/*
 * Checks how a key event from the host, given as a USB usage number, becomes a PC key or a host
 * command. PcKey is tested first: against a hand-written table, with keys that have no PC
 * counterpart, and by a sweep over the whole number range. KeyRouter is then fed sequences of
 * events, one call each, because what it does with a release can depend on what it did with the
 * press. The expected key actions are built with PcKey itself, so the routing tests show only
 * where a key goes and leave the correctness of its code to the mapping tests.
 */
#include "platform/host_common/pc_keyboard.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using host::KeyAction;
using host::KeyInput;
using host::KeyRouter;
using host::PcKey;
using host::UsbKey;
using machine::KeyCode;
namespace usb = host::usb;

// The make code alone does not identify a key: Enter and keypad Enter are both 28 and differ only
// in extended, which stands for the E0 prefix.
struct MapCase {
  const char* name;
  UsbKey key;
  uint8_t make;
  bool extended;
};

// USB numbers the letters in alphabetical order, so 'N' is usb::A + 13. Takes capitals only.
constexpr UsbKey Letter(char c) { return static_cast<UsbKey>(usb::A + (c - 'A')); }
// USB places 0 after 9, not before 1, so it needs its own branch: 4 gives Digit1 + 3, while 0
// would give the number before Digit1.
constexpr UsbKey Digit(int d) { return static_cast<UsbKey>(d == 0 ? usb::Digit0 : usb::Digit1 + d - 1); }
// The keypad has the same order as the digit row, with 0 after 9.
constexpr UsbKey Keypad(int d) { return static_cast<UsbKey>(d == 0 ? usb::Numpad0 : usb::Numpad1 + d - 1); }
// Valid for 1 to 12 only, since USB does not number F13 directly after F12. F(10) is 0x3A + 9 =
// 0x43.
constexpr UsbKey F(int n) { return static_cast<UsbKey>(usb::F1 + n - 1); }

// The keys the game acts on, the keys whose characters matter, and a sample of each
// block, with the USB usage numbers written out where the table uses names.
// clang-format off
const MapCase MapCases[] = {
    {"Esc", 0x29, 1, false},           {"1", Digit(1), 2, false},           {"2", Digit(2), 3, false},
    {"3", Digit(3), 4, false},         {"4", Digit(4), 5, false},           {"0", Digit(0), 11, false},
    {"Y", 0x1C, 21, false},            {"N", Letter('N'), 49, false},       {"Enter", 0x28, 28, false},
    {"Up", 0x52, 72, true},            {"Left", 0x50, 75, true},            {"Right", 0x4F, 77, true},
    {"Down", 0x51, 80, true},          {"Space", 0x2C, 57, false},          {"Backspace", 0x2A, 14, false},
    {"Tab", 0x2B, 15, false},          {"A", 0x04, 30, false},              {"Z", 0x1D, 44, false},
    {"Q", Letter('Q'), 16, false},     {"M", Letter('M'), 50, false},       {"`", usb::Backquote, 41, false},
    {"\\", usb::Backslash, 43, false}, {"/", usb::Slash, 53, false},       {"LShift", 0xE1, 42, false},
    {"RShift", 0xE5, 54, false},       {"LCtrl", 0xE0, 29, false},          {"RCtrl", 0xE4, 29, true},
    {"LAlt", 0xE2, 56, false},         {"RAlt", 0xE6, 56, true},            {"CapsLock", usb::CapsLock, 58, false},
    {"F1", 0x3A, 59, false},           {"F10", F(10), 68, false},           {"F11", F(11), 87, false},
    {"F12", 0x45, 88, false},          {"NumLock", usb::NumLock, 69, false},
    {"ScrollLock", usb::ScrollLock, 70, false}, {"KP7", Keypad(7), 71, false}, {"KP8", Keypad(8), 72, false},
    {"KP4", Keypad(4), 75, false},     {"KP5", Keypad(5), 76, false},       {"KP6", Keypad(6), 77, false},
    {"KP2", Keypad(2), 80, false},     {"KP0", 0x62, 82, false},            {"KP.", usb::NumpadDecimal, 83, false},
    {"KP*", usb::NumpadMultiply, 55, false}, {"KP-", usb::NumpadSubtract, 74, false},
    {"KP+", usb::NumpadAdd, 78, false},
    {"KPEnter", 0x58, 28, true},       {"KP/", usb::NumpadDivide, 53, true}, {"Insert", usb::Insert, 82, true},
    {"Delete", usb::Delete, 83, true}, {"Home", usb::Home, 71, true},       {"End", usb::End, 79, true},
    {"PageUp", usb::PageUp, 73, true}, {"PageDown", usb::PageDown, 81, true}, {"PrintScreen", 0x46, 55, true},
    {"ISO backslash", usb::IntlBackslash, 86, false}, {"LMeta", usb::MetaLeft, 91, true},
    {"Menu", usb::ContextMenu, 93, true},
};
// clang-format on

TEST(PcKeyTest, MapsKeysToTheirSetOneMakeCodes) {
  for (const MapCase& c : MapCases) {
    SCOPED_TRACE(c.name);
    std::optional<KeyCode> key = PcKey(c.key);
    // Stops here if there is no mapping, as the lines below dereference the optional.
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->make, c.make);
    EXPECT_EQ(key->extended, c.extended);
  }
}

TEST(PcKeyTest, KeysAPcKeyboardLacksMapToNothing) {
  // Nothing, Pause, F13, Mute, keypad =, the browser's Back key, and past the end.
  for (UsbKey code : {UsbKey{0}, usb::Pause, usb::F13, UsbKey{0x7F}, usb::NumpadEqual, UsbKey{0x10E}, usb::Count}) {
    // usb::Count is one past the last number, so PcKey has to answer with an empty optional there
    // too.
    EXPECT_FALSE(PcKey(code).has_value()) << code;
  }
}

// Inverts the mapping: each PC key collects the USB keys that lead to it, so two keys sharing a
// place by mistake show up as a list longer than one.
TEST(PcKeyTest, EveryPcKeyHasOnePlaceExceptTheIsoHashKey) {
  std::map<std::pair<int, bool>, std::vector<UsbKey>> places;
  for (UsbKey code = 0; code < usb::Count; ++code) {
    if (std::optional<KeyCode> key = PcKey(code)) {
      // Set 1 marks a release by adding 0x80 to the make code (75 pressed, 203 released), so a
      // larger value here would read as a release.
      EXPECT_LT(key->make, 0x80) << code;  // a make code, never a break code
      // The extended flag is part of the map key; without it pairs such as the Up arrow and keypad
      // 8, both 72, would be reported as clashes.
      places[{key->make, key->extended}].push_back(code);
    }
  }
  for (const auto& [key, codes] : places) {
    if (key == std::pair<int, bool>{0x2B, false}) {
      // The sweep runs upward, so the list is in ascending order and Backslash comes before
      // IntlHash.
      EXPECT_EQ(codes, (std::vector<UsbKey>{usb::Backslash, usb::IntlHash}));
    } else {
      EXPECT_EQ(codes.size(), 1u) << "make code " << key.first << (key.second ? " (E0)" : "");
    }
  }
  // A 104-key keyboard plus the 102nd key: every key but Pause has a make code
  // (backslash and the ISO hash key share one).
  EXPECT_GE(places.size(), 104u);
}

// The modifier state travels with each event. The right Alt case sends no Alt press at all and
// still expects the toggle, so the router has to go by these flags.
struct Mods {
  bool ctrl = false, alt = false;
};
constexpr Mods Alt{false, true};
constexpr Mods Ctrl{true, false};

// Fills the fields in the order code, down, repeat, ctrl, alt.
KeyInput Down(UsbKey code, Mods mods = {}, bool repeat = false) { return {code, true, repeat, mods.ctrl, mods.alt}; }
// Never sets the repeat flag; the case of a release marked as a repeat spells out its KeyInput
// instead.
KeyInput Up(UsbKey code, Mods mods = {}) { return {code, false, false, mods.ctrl, mods.alt}; }
// Only for keys that PcKey maps: the optional is dereferenced without a check.
KeyAction Key(UsbKey code, bool down) { return {KeyAction::Key, *PcKey(code), down}; }
const KeyAction NoAction{};

// The lists run in step: expected[i] is the answer to inputs[i], with NoAction where the event
// goes nowhere.
struct RouteCase {
  const char* name;
  std::vector<KeyInput> inputs;
  std::vector<KeyAction> expected;
};

// A press and its release must go to the same side. With Alt+Enter the press becomes the toggle,
// then Alt is released, and Enter's release arrives without Alt; it must still give NoAction,
// since the game never saw that press. The reverse holds too: an Enter pressed before Alt is
// released to the game even while Alt is down.
TEST(KeyRouterTest, RoutesKeySequences) {
  const KeyAction toggle{KeyAction::ToggleFullscreen, {}, false};
  const KeyAction brk{KeyAction::CtrlBreak, {}, false};
  const RouteCase cases[] = {
      {"plain press and release; the system's repeats are the keyboard model's business",
       {Down(usb::ArrowRight), Down(usb::ArrowRight, {}, true), Up(usb::ArrowRight)},
       {Key(usb::ArrowRight, true), NoAction, Key(usb::ArrowRight, false)}},
      {"Alt+Enter toggles full screen; Enter's repeats and release stay with the host",
       {Down(usb::AltLeft, Alt), Down(usb::Enter, Alt), Down(usb::Enter, Alt, true), Up(usb::AltLeft), Up(usb::Enter)},
       {Key(usb::AltLeft, true), toggle, NoAction, Key(usb::AltLeft, false), NoAction}},
      {"right Alt with keypad Enter toggles too",
       {Down(usb::NumpadEnter, Alt), Up(usb::NumpadEnter, Alt)},
       {toggle, NoAction}},
      {"after the held-back Enter is released, Enter reaches the game again",
       {Down(usb::Enter, Alt), Up(usb::Enter), Down(usb::Enter), Up(usb::Enter)},
       {toggle, NoAction, Key(usb::Enter, true), Key(usb::Enter, false)}},
      {"Enter already down when Alt comes stays the game's",
       {Down(usb::Enter), Down(usb::Enter, Alt, true), Up(usb::Enter, Alt)},
       {Key(usb::Enter, true), NoAction, Key(usb::Enter, false)}},
      {"Ctrl+Pause is Ctrl-Break once, whatever its repeats",
       {Down(usb::ControlLeft, Ctrl), Down(usb::Pause, Ctrl), Down(usb::Pause, Ctrl, true), Up(usb::Pause, Ctrl),
        Up(usb::ControlLeft)},
       {Key(usb::ControlLeft, true), brk, NoAction, NoAction, Key(usb::ControlLeft, false)}},
      {"the Break key alone", {Down(usb::Cancel), Up(usb::Cancel)}, {brk, NoAction}},
      {"Pause without Ctrl does nothing", {Down(usb::Pause), Up(usb::Pause)}, {NoAction, NoAction}},
      {"Enter with Ctrl is a plain Enter",
       {Down(usb::Enter, Ctrl), Up(usb::Enter)},
       {Key(usb::Enter, true), Key(usb::Enter, false)}},
      {"a release marked as a repeat is still a release",
       {{usb::ArrowUp, false, true, false, false}},
       {Key(usb::ArrowUp, false)}},
      {"keys beyond the table go nowhere", {Down(usb::Count), Up(0xFFFF)}, {NoAction, NoAction}},
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // One router serves all events of a case, as it carries held-back keys from call to call; a
    // new one for each case keeps them from reaching the next.
    KeyRouter router;
    // Must be fatal: the loop indexes expected by the length of inputs.
    ASSERT_EQ(c.inputs.size(), c.expected.size());
    for (size_t i = 0; i < c.inputs.size(); ++i) {
      EXPECT_EQ(router.Route(c.inputs[i]), c.expected[i]) << "event " << i;
    }
  }
}

// The toggle leaves Enter held back with no release to end that state, so only Reset can clear it
// before the second press.
TEST(KeyRouterTest, ResetForgetsHeldBackKeys) {
  KeyRouter router;
  EXPECT_EQ(router.Route(Down(usb::Enter, Alt)).kind, KeyAction::ToggleFullscreen);
  router.Reset();
  // The window lost the keyboard and never saw Enter's release: the next press is the game's.
  EXPECT_EQ(router.Route(Down(usb::Enter)), Key(usb::Enter, true));
}

}  // namespace
