/*
 * Turns the text of a key script into a time-ordered list of key events. ParseKeyScript walks the
 * text line by line, cuts each line into words, checks time, action and key in that order, and has
 * KeyByName turn the key's name into a make code. Presses and explicit releases go into one list
 * and the releases of taps into another, and the two are merged at the end. The first malformed
 * line ends the parse with a ScriptError carrying its line number, so no partial list is returned.
 */
#include "platform/host_scripted/key_script.h"

#include <algorithm>
#include <charconv>

#include "platform/host_scripted/message_text.h"

namespace scripted {

namespace {

struct NamedKey {
  std::string_view name;
  machine::KeyCode code;
};

// Set-1 make codes; arrows are the grey extended keys.
constexpr NamedKey NamedKeys[] = {
    {"Esc", {1, false}},   {"Enter", {28, false}},  {"Space", {57, false}},  {"Backspace", {14, false}},
    {"Tab", {15, false}},  {"Up", {72, true}},      {"Down", {80, true}},    {"Left", {75, true}},
    {"Right", {77, true}}, {"LShift", {42, false}}, {"RShift", {54, false}}, {"Ctrl", {29, false}},
    {"Alt", {56, false}},
};

// Letters in the order of the alphabet, as make codes.
constexpr uint8_t LetterCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
// Keypad digits 0 to 9.
constexpr uint8_t KeypadCodes[10] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73};

// The words are views into the caller's text, so they last no longer than it does. Counting '\r'
// as a blank lets lines ending in CRLF parse like the others.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

}  // namespace

std::optional<machine::KeyCode> KeyByName(std::string_view name) {
  for (const NamedKey& k : NamedKeys)
    if (k.name == name) return k.code;
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') return machine::KeyCode{LetterCodes[name[0] - 'A'], false};
  // The digit row's codes start at 2 for "1" and reach 10 for "9"; "0" comes after them with 11,
  // hence its own test.
  if (name.size() == 1 && name[0] >= '1' && name[0] <= '9')
    return machine::KeyCode{static_cast<uint8_t>(name[0] - '1' + 2), false};
  if (name == "0") return machine::KeyCode{11, false};
  if (name.size() == 3 && name.substr(0, 2) == "KP" && name[2] >= '0' && name[2] <= '9')
    return machine::KeyCode{KeypadCodes[name[2] - '0'], false};
  if (name.size() >= 2 && name[0] == 'F') {
    int n = 0;
    auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), n);
    // The whole rest of the name must be the number, without a leading zero: "F10" gives 58 + 10 =
    // 68, while "F01", "F1x" and "F11" are unknown.
    if (ec == std::errc() && end == name.data() + name.size() && n >= 1 && n <= 10 && name[1] != '0')
      return machine::KeyCode{static_cast<uint8_t>(58 + n), false};
  }
  return std::nullopt;
}

std::vector<std::string> KeyNames() {
  std::vector<std::string> names;
  for (const NamedKey& k : NamedKeys) names.emplace_back(k.name);
  for (char c = 'A'; c <= 'Z'; ++c) names.emplace_back(1, c);
  for (char c = '0'; c <= '9'; ++c) names.emplace_back(1, c);
  for (int i = 0; i <= 9; ++i) names.push_back("KP" + std::to_string(i));
  for (int i = 1; i <= 10; ++i) names.push_back("F" + std::to_string(i));
  names.emplace_back("Break");
  return names;
}

std::vector<KeyEvent> ParseKeyScript(std::string_view text) {
  // Both lists stay sorted because line times never go back and each tap adds the same TapMs.
  std::vector<KeyEvent> events, tap_ups;  // each in time order
  uint64_t last_ms = 0;
  int line_number = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++line_number;
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    std::vector<std::string_view> words = Words(line);
    if (words.empty()) {
      if (end == text.size()) break;
      continue;
    }
    if (words.size() != 3) throw ScriptError(line_number, "expected \"MS down|up|tap KEY\", got " + Quoted(line));

    uint64_t ms = 0;
    auto [ms_end, ec] = std::from_chars(words[0].data(), words[0].data() + words[0].size(), ms);
    // Overflow, trailing characters ("12x", "12.5") and times above MaxScriptMs are all refused;
    // the limit also keeps ms + TapMs and KeyEvent::Ns() within 64 bits.
    if (ec != std::errc() || ms_end != words[0].data() + words[0].size() || ms > MaxScriptMs)
      throw ScriptError(line_number, "bad time " + Quoted(words[0]));
    // Equal times are allowed.
    if (ms < last_ms)
      throw ScriptError(
          line_number, "time " + std::to_string(ms) + " comes before the previous event at " + std::to_string(last_ms));
    last_ms = ms;

    std::string_view action = words[1];
    if (action != "down" && action != "up" && action != "tap")
      throw ScriptError(line_number, "unknown action " + Quoted(action) + " (down, up or tap)");

    // Handled before the lookup, since KeyByName returns nothing for "Break".
    if (words[2] == "Break") {
      // Ctrl+Break is one event; its release does nothing.
      if (action != "up") events.push_back({ms, KeyEvent::Break, {}, line_number});
      continue;
    }
    std::optional<machine::KeyCode> key = KeyByName(words[2]);
    if (!key) throw ScriptError(line_number, "unknown key " + Quoted(words[2]));
    if (action == "down" || action == "tap") events.push_back({ms, KeyEvent::Down, *key, line_number});
    if (action == "up") events.push_back({ms, KeyEvent::Up, *key, line_number});
    if (action == "tap") tap_ups.push_back({ms + TapMs, KeyEvent::Up, *key, line_number});
  }
  // Tap releases fall between later lines; a release comes before a line of its time.
  std::vector<KeyEvent> merged(events.size() + tap_ups.size());
  // On equal times std::merge takes from its first range, so tap_ups must come first: with "100
  // tap A" and "150 down A", the release at 150 precedes the new press.
  std::merge(tap_ups.begin(), tap_ups.end(), events.begin(), events.end(), merged.begin(),
             [](const KeyEvent& a, const KeyEvent& b) { return a.ms < b.ms; });
  return merged;
}

}  // namespace scripted
