/*
 * Translates between key codes and the names a key script uses, and formats the times on its
 * lines. KeyByName and NameOfKey share the tables of names, keypad codes and arrows and fall back
 * on the make code in hexadecimal, so a name written for a code from 01 to 7F reads back as the
 * same key. No function keeps state between calls.
 */
#include "platform/host_common/recording_text.h"

#include <iterator>

namespace host {

namespace {

// The name of each set-1 make code (normal keys), "" where the script has none.
constexpr const char* NormalNames[0x45] = {
    "",          "Esc",   "1", "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "0",  "",       "",
    "Backspace", "Tab",   "Q", "W",  "E",  "R",  "T",  "Y",  "U",  "I",  "O",  "P",  "",       "",
    "Enter",     "Ctrl",  "A", "S",  "D",  "F",  "G",  "H",  "J",  "K",  "L",  "",   "",       "",
    "LShift",    "",      "Z", "X",  "C",  "V",  "B",  "N",  "M",  "",   "",   "",   "RShift", "",
    "Alt",       "Space", "",  "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"};
// Keypad digits 0 to 9 (Num Lock on), then the grey arrows (extended).
constexpr uint8_t KeypadCodes[10] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73};
struct Arrow {
  const char* name;
  uint8_t make;
};
// The make codes are those of keypad 8, 2, 4 and 6; only the extended flag tells the two apart.
constexpr Arrow Arrows[4] = {{"Up", 72}, {"Down", 80}, {"Left", 75}, {"Right", 77}};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<machine::KeyCode> KeyByName(std::string_view name) {
  // An empty name would otherwise match the first blank entry the loop meets, code 12.
  if (name.empty()) return std::nullopt;
  for (uint8_t make = 1; make < std::size(NormalNames); ++make)
    if (name == NormalNames[make]) return machine::KeyCode{make, false};
  for (const Arrow& a : Arrows)
    if (name == a.name) return machine::KeyCode{a.make, true};
  if (name.size() == 3 && name.substr(0, 2) == "KP" && name[2] >= '0' && name[2] <= '9')
    return machine::KeyCode{KeypadCodes[name[2] - '0'], false};
  // "SC1A" or "SCE01C": any key by its make code, 01 to 7F.
  if (name.substr(0, 2) != "SC") return std::nullopt;
  name.remove_prefix(2);
  // After SC, SCE01C leaves four characters: E0 is cut off and 1C gives 1 * 16 + 12 = 28. SCE0
  // leaves two, read as 224 and refused.
  const bool extended = name.size() == 4 && name.substr(0, 2) == "E0";
  if (extended) name.remove_prefix(2);
  if (name.size() != 2 || HexDigit(name[0]) < 0 || HexDigit(name[1]) < 0) return std::nullopt;
  const int make = HexDigit(name[0]) * 16 + HexDigit(name[1]);
  if (make == 0 || make > 0x7F) return std::nullopt;
  return machine::KeyCode{static_cast<uint8_t>(make), extended};
}

std::string NameOfKey(machine::KeyCode key) {
  if (!key.extended && key.make < std::size(NormalNames) && *NormalNames[key.make] != '\0')
    return NormalNames[key.make];
  if (!key.extended)
    for (int i = 0; i < 10; ++i)
      if (KeypadCodes[i] == key.make) return "KP" + std::to_string(i);
  if (key.extended)
    for (const Arrow& a : Arrows)
      if (a.make == key.make) return a.name;
  constexpr char Hex[] = "0123456789ABCDEF";
  return std::string(key.extended ? "SCE0" : "SC") + Hex[key.make >> 4 & 7] + Hex[key.make & 15];
}

std::vector<std::string> KeyNames() {
  std::vector<std::string> names = {"Esc",  "Enter", "Space",  "Backspace", "Tab",  "Up", "Down",
                                    "Left", "Right", "LShift", "RShift",    "Ctrl", "Alt"};
  for (char c = 'A'; c <= 'Z'; ++c) names.emplace_back(1, c);
  for (char c = '0'; c <= '9'; ++c) names.emplace_back(1, c);
  for (int i = 0; i <= 9; ++i) names.push_back("KP" + std::to_string(i));
  for (int i = 1; i <= 10; ++i) names.push_back("F" + std::to_string(i));
  // KeyByName finds no code for Break; a recording writes it as an action without a key.
  names.emplace_back("Break");
  return names;
}

// Whole milliseconds, then the rest as six digits when there is one. The leading zeros matter:
// 2,000,838 ns gives 2.000838, not 2.838.
std::string FormatScriptTime(uint64_t ns) {
  std::string text = std::to_string(ns / 1'000'000);
  if (const uint64_t sub = ns % 1'000'000; sub != 0) {
    const std::string digits = std::to_string(sub);
    text += '.' + std::string(6 - digits.size(), '0') + digits;
  }
  return text;
}

std::string FormatTimeOfDay(const machine::TimeOfDay& t) {
  char text[] = "00:00:00.00";
  const int parts[4] = {t.hour, t.minute, t.second, t.hundredths};
  for (int i = 0; i < 4; ++i) {
    // Field i starts at character i * 3, which leaves the template's separators in place: second 7
    // puts 0 and 7 at characters 6 and 7.
    text[i * 3] = static_cast<char>('0' + parts[i] / 10 % 10);
    text[i * 3 + 1] = static_cast<char>('0' + parts[i] % 10);
  }
  return text;
}

}  // namespace host
