// The browser's key names onto the shared key identity: every PC key the host core
// knows has its name, the names are unique, and the game's keys land right.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/host_common/pc_keyboard.h"
#include "platform/host_web/dom_keys.h"

namespace {

using host::UsbKey;
using machine::KeyCode;
using web_host::DomKey;
using web_host::GameTakes;
using web_host::UsbKeyForDomCode;

TEST(DomKeys, EveryPcKeyHasItsName) {
  std::set<UsbKey> named;
  for (const DomKey& k : web_host::DomKeys()) named.insert(k.key);
  for (UsbKey k = host::usb::A; k <= host::usb::Z; ++k) named.insert(k);
  for (UsbKey k = 0; k < host::usb::Count; ++k) {
    // SysRq is Alt+Print Screen, which browsers report as Print Screen.
    if (host::PcKey(k) && k != host::usb::SysReq) {
      EXPECT_TRUE(named.count(k)) << "usage " << k;
    }
  }
}

TEST(DomKeys, NamesAreUnique) {
  std::set<std::string> names;
  for (const DomKey& k : web_host::DomKeys()) {
    EXPECT_TRUE(names.insert(std::string(k.code)).second) << k.code;
    EXPECT_EQ(UsbKeyForDomCode(k.code), k.key) << k.code;
  }
}

TEST(DomKeys, TheGamesKeys) {
  struct Case {
    const char* code;
    KeyCode key;
  } cases[] = {
      {"ArrowUp", {0x48, true}},     {"ArrowDown", {0x50, true}},
      {"ArrowLeft", {0x4B, true}},   {"ArrowRight", {0x4D, true}},
      {"Escape", {0x01, false}},     {"KeyY", {0x15, false}},
      {"KeyN", {0x31, false}},       {"KeyA", {0x1E, false}},
      {"KeyZ", {0x2C, false}},       {"Digit1", {0x02, false}},
      {"Digit4", {0x05, false}},     {"Enter", {0x1C, false}},
      {"NumpadEnter", {0x1C, true}}, {"Space", {0x39, false}},
      {"Numpad8", {0x48, false}},  // the keypad's own Up is the plain code
      {"OSLeft", {0x5B, true}},    // older browsers' name of MetaLeft
  };
  for (const Case& c : cases) {
    const std::optional<UsbKey> key = UsbKeyForDomCode(c.code);
    ASSERT_TRUE(key.has_value()) << c.code;
    EXPECT_EQ(host::PcKey(*key), c.key) << c.code;
  }
}

TEST(DomKeys, WhatThePageLeavesAlone) {
  for (const char* code : {"ArrowUp", "Space", "Tab", "Escape", "F5", "Pause", "Backspace", "KeyQ"})
    EXPECT_TRUE(GameTakes(code)) << code;
  for (const char* code : {"", "F13", "AudioVolumeUp", "Unidentified", "keya", "KeyAA", "Fn"})
    EXPECT_FALSE(GameTakes(code)) << code;
}

}  // namespace
