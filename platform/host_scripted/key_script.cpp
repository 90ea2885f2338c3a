#include "platform/host_scripted/key_script.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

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
  if (name.size() == 1 && name[0] >= '1' && name[0] <= '9')
    return machine::KeyCode{static_cast<uint8_t>(name[0] - '1' + 2), false};
  if (name == "0") return machine::KeyCode{11, false};
  if (name.size() == 3 && name.substr(0, 2) == "KP" && name[2] >= '0' && name[2] <= '9')
    return machine::KeyCode{KeypadCodes[name[2] - '0'], false};
  if (name.size() >= 2 && name[0] == 'F') {
    int n = 0;
    auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), n);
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

uint64_t Recording::LastNs() const {
  uint64_t last = keys.empty() ? 0 : keys.back().Ns();
  if (!times.empty()) last = std::max(last, times.back().ns);
  return end_ns ? std::max(last, *end_ns) : last;
}

std::optional<machine::TimeOfDay> ParseTimeOfDay(std::string_view text) {
  auto two = [&](size_t at, int limit, int& out) {
    if (text[at] < '0' || text[at] > '9' || text[at + 1] < '0' || text[at + 1] > '9') return false;
    out = (text[at] - '0') * 10 + (text[at + 1] - '0');
    return out < limit;
  };
  machine::TimeOfDay t;
  if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.' || !two(0, 24, t.hour) ||
      !two(3, 60, t.minute) || !two(6, 60, t.second) || !two(9, 100, t.hundredths))
    return std::nullopt;
  return t;
}

std::string FormatTimeOfDay(const machine::TimeOfDay& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", t.hour, t.minute, t.second, t.hundredths);
  return text;
}

std::string FormatScriptTime(uint64_t ns) {
  std::string text = std::to_string(ns / 1'000'000);
  if (const uint64_t sub = ns % 1'000'000; sub != 0) {
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%06u", static_cast<unsigned>(sub));
    text += fraction;
  }
  return text;
}

namespace {

// "MS" or "MS.FFFFFF" (one to six decimals) as nanoseconds.
std::optional<uint64_t> ParseScriptTime(std::string_view word, bool fraction_allowed) {
  const size_t dot = word.find('.');
  const std::string_view whole = word.substr(0, dot);
  uint64_t ms = 0;
  auto [end, ec] = std::from_chars(whole.data(), whole.data() + whole.size(), ms);
  if (whole.empty() || ec != std::errc() || end != whole.data() + whole.size() || ms > MaxScriptMs) return std::nullopt;
  uint64_t sub = 0;
  if (dot != std::string_view::npos) {
    const std::string_view digits = word.substr(dot + 1);
    if (!fraction_allowed || digits.empty() || digits.size() > 6) return std::nullopt;
    for (size_t i = 0; i < 6; ++i) {
      const char c = i < digits.size() ? digits[i] : '0';
      if (c < '0' || c > '9') return std::nullopt;
      sub = sub * 10 + static_cast<uint64_t>(c - '0');
    }
  }
  return ms * 1'000'000 + sub;
}

}  // namespace

Recording ParseRecording(std::string_view text) {
  Recording r;
  uint64_t last_ns = 0;
  int line_number = 0;
  bool first = true;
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
    const bool was_first = first;
    first = false;
    auto recording_only = [&](std::string_view what) {
      if (!r.recorded)
        throw ScriptError(line_number, Quoted(what) + " belongs to a recording, whose first line is \"recording 1\"");
    };
    if (words[0] == "recording") {
      if (!was_first) throw ScriptError(line_number, "\"recording\" must be the first line");
      if (words.size() != 2 || words[1] != "1")
        throw ScriptError(line_number, "expected \"recording 1\", got " + Quoted(line));
      r.recorded = true;
      continue;
    }
    if (words[0] == "clock") {
      recording_only(words[0]);
      if (words.size() != 2 || !(r.clock = ParseTimeOfDay(words[1])))
        throw ScriptError(line_number, "expected \"clock HH:MM:SS.CC\", got " + Quoted(line));
      continue;
    }
    if (words[0] == "no-fm") {
      recording_only(words[0]);
      if (words.size() != 1) throw ScriptError(line_number, "expected \"no-fm\", got " + Quoted(line));
      r.no_fm = true;
      continue;
    }
    if (words.size() < 2) throw ScriptError(line_number, "expected \"MS down|up|tap KEY\", got " + Quoted(line));
    const std::string_view action = words[1];
    const bool recording_action = action == "repeat" || action == "time" || action == "end";
    if (recording_action) recording_only(action);
    if (words.size() != (action == "end" ? 2u : 3u))
      throw ScriptError(line_number, "expected \"MS down|up|tap KEY\", got " + Quoted(line));

    const std::optional<uint64_t> ns = ParseScriptTime(words[0], r.recorded);
    if (!ns) throw ScriptError(line_number, "bad time " + Quoted(words[0]));
    if (*ns < last_ns)
      throw ScriptError(line_number, "time " + FormatScriptTime(*ns) + " comes before the previous event at " +
                                         FormatScriptTime(last_ns));
    if (r.end_ns) throw ScriptError(line_number, "an event after the end");
    last_ns = *ns;
    const uint64_t ms = *ns / 1'000'000;
    const auto sub = static_cast<uint32_t>(*ns % 1'000'000);

    if (action == "end") {
      r.end_ns = *ns;
      continue;
    }
    if (action == "time") {
      const std::optional<machine::TimeOfDay> t = ParseTimeOfDay(words[2]);
      if (!t) throw ScriptError(line_number, "bad time of day " + Quoted(words[2]) + " (HH:MM:SS.CC)");
      r.times.push_back({*ns, *t, line_number});
      continue;
    }
    if (action != "down" && action != "up" && action != "tap" && action != "repeat")
      throw ScriptError(line_number, "unknown action " + Quoted(action) + " (down, up or tap)");

    if (words[2] == "Break") {
      if (action == "repeat") throw ScriptError(line_number, "Break does not repeat");
      // Ctrl+Break is one event; its release does nothing.
      if (action != "up") r.keys.push_back({ms, KeyEvent::Break, {}, line_number, sub});
      continue;
    }
    std::optional<machine::KeyCode> key = KeyByName(words[2]);
    if (!key) throw ScriptError(line_number, "unknown key " + Quoted(words[2]));
    if (action == "down" || action == "tap") r.keys.push_back({ms, KeyEvent::Down, *key, line_number, sub});
    if (action == "repeat") r.keys.push_back({ms, KeyEvent::Repeat, *key, line_number, sub});
    if (action == "up") r.keys.push_back({ms, KeyEvent::Up, *key, line_number, sub});
    if (action == "tap") r.keys.push_back({ms + TapMs, KeyEvent::Up, *key, line_number, sub});
  }
  // Tap releases fall between later lines; lines themselves are already in time order.
  std::stable_sort(r.keys.begin(), r.keys.end(), [](const KeyEvent& a, const KeyEvent& b) { return a.Ns() < b.Ns(); });
  return r;
}

std::vector<KeyEvent> ParseKeyScript(std::string_view text) { return ParseRecording(text).keys; }

}  // namespace scripted
