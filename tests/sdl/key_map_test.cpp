/*
 * Checks the way from an SDL key event to what the game's keyboard or the host receives. PcKey is
 * a fixed mapping from a scancode to a set 1 make code and its E0 flag, or to nothing; it is
 * tested against a table, with keys that have no code, and for collisions over the whole scancode
 * range. KeyRouter turns each event into one action: a key for the game, a host command, or
 * nothing. It remembers keys it has held back, so the order of events matters and each sequence
 * starts with a fresh router. The expected key actions are built with PcKey, so a mapping error
 * can surface in the routing tests too.
 */
#include "platform/host_sdl/key_map.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using machine::KeyCode;
using sdl_host::KeyAction;
using sdl_host::KeyInput;
using sdl_host::KeyRouter;
using sdl_host::PcKey;

// extended stands for the E0 prefix, the only difference between some keys: 72 is keypad 8 without
// it and the Up arrow with it.
struct MapCase {
  SDL_Scancode scancode;
  uint8_t make;
  bool extended;
};

// The keys the game acts on, the keys whose characters matter, and a sample of each block.
// clang-format off
const MapCase kMapCases[] = {
    {SDL_SCANCODE_ESCAPE, 1, false},     {SDL_SCANCODE_1, 2, false},         {SDL_SCANCODE_2, 3, false},
    {SDL_SCANCODE_3, 4, false},          {SDL_SCANCODE_4, 5, false},         {SDL_SCANCODE_0, 11, false},
    {SDL_SCANCODE_Y, 21, false},         {SDL_SCANCODE_N, 49, false},        {SDL_SCANCODE_RETURN, 28, false},
    {SDL_SCANCODE_UP, 72, true},         {SDL_SCANCODE_LEFT, 75, true},      {SDL_SCANCODE_RIGHT, 77, true},
    {SDL_SCANCODE_DOWN, 80, true},       {SDL_SCANCODE_SPACE, 57, false},    {SDL_SCANCODE_BACKSPACE, 14, false},
    {SDL_SCANCODE_TAB, 15, false},       {SDL_SCANCODE_A, 30, false},        {SDL_SCANCODE_Z, 44, false},
    {SDL_SCANCODE_Q, 16, false},         {SDL_SCANCODE_M, 50, false},        {SDL_SCANCODE_GRAVE, 41, false},
    {SDL_SCANCODE_BACKSLASH, 43, false}, {SDL_SCANCODE_SLASH, 53, false},    {SDL_SCANCODE_LSHIFT, 42, false},
    {SDL_SCANCODE_RSHIFT, 54, false},    {SDL_SCANCODE_LCTRL, 29, false},    {SDL_SCANCODE_RCTRL, 29, true},
    {SDL_SCANCODE_LALT, 56, false},      {SDL_SCANCODE_RALT, 56, true},      {SDL_SCANCODE_CAPSLOCK, 58, false},
    {SDL_SCANCODE_F1, 59, false},        {SDL_SCANCODE_F10, 68, false},      {SDL_SCANCODE_F11, 87, false},
    {SDL_SCANCODE_F12, 88, false},       {SDL_SCANCODE_NUMLOCKCLEAR, 69, false},
    {SDL_SCANCODE_SCROLLLOCK, 70, false}, {SDL_SCANCODE_KP_7, 71, false},    {SDL_SCANCODE_KP_8, 72, false},
    {SDL_SCANCODE_KP_4, 75, false},      {SDL_SCANCODE_KP_5, 76, false},     {SDL_SCANCODE_KP_6, 77, false},
    {SDL_SCANCODE_KP_2, 80, false},      {SDL_SCANCODE_KP_0, 82, false},     {SDL_SCANCODE_KP_PERIOD, 83, false},
    {SDL_SCANCODE_KP_MULTIPLY, 55, false}, {SDL_SCANCODE_KP_MINUS, 74, false}, {SDL_SCANCODE_KP_PLUS, 78, false},
    {SDL_SCANCODE_KP_ENTER, 28, true},   {SDL_SCANCODE_KP_DIVIDE, 53, true}, {SDL_SCANCODE_INSERT, 82, true},
    {SDL_SCANCODE_DELETE, 83, true},     {SDL_SCANCODE_HOME, 71, true},      {SDL_SCANCODE_END, 79, true},
    {SDL_SCANCODE_PAGEUP, 73, true},     {SDL_SCANCODE_PAGEDOWN, 81, true},  {SDL_SCANCODE_PRINTSCREEN, 55, true},
    {SDL_SCANCODE_NONUSBACKSLASH, 86, false}, {SDL_SCANCODE_LGUI, 91, true}, {SDL_SCANCODE_APPLICATION, 93, true},
};
// clang-format on

TEST(PcKeyTest, MapsKeysToTheirSetOneMakeCodes) {
  for (const MapCase& c : kMapCases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
    std::optional<KeyCode> key = PcKey(c.scancode);
    // Must be an ASSERT: the lines below dereference the optional.
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->make, c.make);
    EXPECT_EQ(key->extended, c.extended);
  }
}

TEST(PcKeyTest, KeysAPcKeyboardLacksMapToNothing) {
  // SDL_NUM_SCANCODES is one past the last valid scancode, so PcKey has to cope with a value
  // outside the range. Pause has no single make code; the router deals with it separately.
  for (SDL_Scancode code : {SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_PAUSE, SDL_SCANCODE_F13, SDL_SCANCODE_MUTE,
                            SDL_SCANCODE_KP_EQUALS, SDL_SCANCODE_AC_BACK, SDL_NUM_SCANCODES}) {
    EXPECT_FALSE(PcKey(code).has_value()) << SDL_GetScancodeName(code);
  }
}

TEST(PcKeyTest, EveryPcKeyHasOnePlaceExceptTheIsoHashKey) {
  // The mapping turned round: each make code and E0 flag with the scancodes that lead to it. Two
  // entries under one place would be keys the game cannot tell apart.
  std::map<std::pair<int, bool>, std::vector<SDL_Scancode>> places;
  for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
    auto sc = static_cast<SDL_Scancode>(code);
    if (std::optional<KeyCode> key = PcKey(sc)) {
      // In set 1 a release is the make code with bit 7 set, so a make code of 0x80 or more would
      // read as a release.
      EXPECT_LT(key->make, 0x80) << SDL_GetScancodeName(sc);  // a make code, never a break code
      places[{key->make, key->extended}].push_back(sc);
    }
  }
  for (const auto& [key, codes] : places) {
    if (key == std::pair<int, bool>{0x2B, false}) {
      // The scancodes were collected in ascending order, which fixes the order of this list.
      EXPECT_EQ(codes, (std::vector<SDL_Scancode>{SDL_SCANCODE_BACKSLASH, SDL_SCANCODE_NONUSHASH}));
    } else {
      EXPECT_EQ(codes.size(), 1u) << "make code " << key.first << (key.second ? " (E0)" : "");
    }
  }
  // A 104-key keyboard plus the 102nd key: every key but Pause has a make code
  // (backslash and the ISO hash key share one).
  EXPECT_GE(places.size(), 104u);
}

// mods is the modifier state sent along with the event. The router goes by it and needs no earlier
// press of the modifier: the right Alt case below toggles without one.
KeyInput Down(SDL_Scancode code, uint16_t mods = 0, bool repeat = false) { return {code, true, repeat, mods}; }
KeyInput Up(SDL_Scancode code, uint16_t mods = 0) { return {code, false, false, mods}; }
// PcKey's result is dereferenced unchecked, so pass only scancodes that have a make code; Pause,
// for one, has none.
KeyAction Key(SDL_Scancode code, bool down, bool repeat = false) {
  return {KeyAction::Key, *PcKey(code), down, repeat};
}
// The default action, expected wherever an event must not reach the game or trigger anything.
const KeyAction kNone{};

// inputs and expected pair up by index, so a swallowed event still needs its kNone.
struct RouteCase {
  const char* name;
  std::vector<KeyInput> inputs;
  std::vector<KeyAction> expected;
};

TEST(KeyRouterTest, RoutesKeySequences) {
  const KeyAction toggle{KeyAction::ToggleFullscreen, {}, false, false};
  const KeyAction brk{KeyAction::CtrlBreak, {}, false, false};
  // Two rules run through these cases. Once a press is held back, its repeats and release are too,
  // even if the modifier is gone by then: in the Alt+Enter case Enter comes up with mods 0 and
  // still yields kNone. And once a press has reached the game, its release must follow, or the key
  // would stay down there; so Alt arriving during a held Enter does not toggle.
  const RouteCase cases[] = {
      {"plain press, repeat and release",
       {Down(SDL_SCANCODE_RIGHT), Down(SDL_SCANCODE_RIGHT, 0, true), Up(SDL_SCANCODE_RIGHT)},
       {Key(SDL_SCANCODE_RIGHT, true), Key(SDL_SCANCODE_RIGHT, true, true), Key(SDL_SCANCODE_RIGHT, false)}},
      {"Alt+Enter toggles full screen; Enter's repeats and release stay with the host",
       {Down(SDL_SCANCODE_LALT, KMOD_LALT), Down(SDL_SCANCODE_RETURN, KMOD_LALT),
        Down(SDL_SCANCODE_RETURN, KMOD_LALT, true), Up(SDL_SCANCODE_LALT), Up(SDL_SCANCODE_RETURN)},
       {Key(SDL_SCANCODE_LALT, true), toggle, kNone, Key(SDL_SCANCODE_LALT, false), kNone}},
      {"right Alt with keypad Enter toggles too",
       {Down(SDL_SCANCODE_KP_ENTER, KMOD_RALT), Up(SDL_SCANCODE_KP_ENTER, KMOD_RALT)},
       {toggle, kNone}},
      {"after the held-back Enter is released, Enter reaches the game again",
       {Down(SDL_SCANCODE_RETURN, KMOD_LALT), Up(SDL_SCANCODE_RETURN), Down(SDL_SCANCODE_RETURN),
        Up(SDL_SCANCODE_RETURN)},
       {toggle, kNone, Key(SDL_SCANCODE_RETURN, true), Key(SDL_SCANCODE_RETURN, false)}},
      {"Enter already down when Alt comes keeps repeating to the game",
       {Down(SDL_SCANCODE_RETURN), Down(SDL_SCANCODE_RETURN, KMOD_LALT, true), Up(SDL_SCANCODE_RETURN, KMOD_LALT)},
       {Key(SDL_SCANCODE_RETURN, true), Key(SDL_SCANCODE_RETURN, true, true), Key(SDL_SCANCODE_RETURN, false)}},
      {"Ctrl+Pause is Ctrl-Break once, whatever its repeats",
       {Down(SDL_SCANCODE_LCTRL, KMOD_LCTRL), Down(SDL_SCANCODE_PAUSE, KMOD_LCTRL),
        Down(SDL_SCANCODE_PAUSE, KMOD_LCTRL, true), Up(SDL_SCANCODE_PAUSE, KMOD_LCTRL), Up(SDL_SCANCODE_LCTRL)},
       {Key(SDL_SCANCODE_LCTRL, true), brk, kNone, kNone, Key(SDL_SCANCODE_LCTRL, false)}},
      {"the Break key alone", {Down(SDL_SCANCODE_CANCEL), Up(SDL_SCANCODE_CANCEL)}, {brk, kNone}},
      {"Pause without Ctrl does nothing", {Down(SDL_SCANCODE_PAUSE), Up(SDL_SCANCODE_PAUSE)}, {kNone, kNone}},
      {"Enter with Ctrl or Shift is a plain Enter",
       {Down(SDL_SCANCODE_RETURN, KMOD_LCTRL | KMOD_LSHIFT), Up(SDL_SCANCODE_RETURN)},
       {Key(SDL_SCANCODE_RETURN, true), Key(SDL_SCANCODE_RETURN, false)}},
      {"a release never counts as a repeat", {{SDL_SCANCODE_UP, false, true, 0}}, {Key(SDL_SCANCODE_UP, false)}},
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeyRouter router;
    // The loop reads expected with the index of inputs, so unequal lengths must end the test
    // first.
    ASSERT_EQ(c.inputs.size(), c.expected.size());
    for (size_t i = 0; i < c.inputs.size(); ++i) {
      EXPECT_EQ(router.Route(c.inputs[i]), c.expected[i]) << "event " << i;
    }
  }
}

TEST(KeyRouterTest, ResetForgetsHeldBackKeys) {
  KeyRouter router;
  EXPECT_EQ(router.Route(Down(SDL_SCANCODE_RETURN, KMOD_LALT)).kind, KeyAction::ToggleFullscreen);
  // Stands for losing the keyboard focus while Enter is held back, when no release will come to
  // clear that state.
  router.Reset();
  // The window lost the keyboard and never saw Enter's release: the next press is the game's.
  EXPECT_EQ(router.Route(Down(SDL_SCANCODE_RETURN)), Key(SDL_SCANCODE_RETURN, true));
}

}  // namespace
