#include "platform/host_scripted/key_script.h"

#include <algorithm>
#include <charconv>

#include "platform/host_scripted/message_text.h"

namespace scripted {

namespace {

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

namespace {

// Throws the error of a line: `before`, the quoted `word` (if any), `after`. Kept out
// of line, so that the parser's many errors make no copies of string code.
[[noreturn]] void Fail(int line, std::string_view before, std::string_view word = {}, std::string_view after = {},
                       bool quote = true) {
  std::string message(before);
  if (quote) message += Quoted(word);
  message += after;
  throw ScriptError(line, message);
}

constexpr std::string_view EventForm = "expected \"MS down|up|tap KEY\", got ";

// Puts an event after every event not later than it: lines come in time order, and
// a tap's release goes between the lines after it, after those of its own time.
void Insert(std::vector<KeyEvent>& events, const KeyEvent& e) {
  auto at = events.end();
  while (at != events.begin() && (at - 1)->Ns() > e.Ns()) --at;
  events.insert(at, e);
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
    const std::vector<std::string_view> words = Words(line);
    if (words.empty()) {
      if (end == text.size()) break;
      continue;
    }
    const bool was_first = first;
    first = false;
    const std::string_view head = words[0];
    const std::string_view action = words.size() > 1 ? words[1] : std::string_view{};
    const bool header = head == "recording" || head == "clock" || head == "no-fm";
    const bool recording_only =
        header ? head != "recording" : action == "repeat" || action == "time" || action == "end";
    if (recording_only && !r.recorded)
      Fail(line_number, "", header ? head : action, " is for recordings (\"recording 1\" first)");
    if (head == "recording") {
      if (!was_first) Fail(line_number, "\"recording\" must come first", {}, {}, false);
      if (words.size() != 2 || action != "1") Fail(line_number, "expected \"recording 1\", got ", line);
      r.recorded = true;
      continue;
    }
    if (head == "clock") {
      if (words.size() != 2 || !(r.clock = ParseTimeOfDay(action)))
        Fail(line_number, "expected \"clock HH:MM:SS.CC\", got ", line);
      continue;
    }
    if (head == "no-fm") {
      if (words.size() != 1) Fail(line_number, "expected \"no-fm\", got ", line);
      r.no_fm = true;
      continue;
    }
    if (words.size() != (action == "end" ? 2u : 3u)) Fail(line_number, EventForm, line);

    const std::optional<uint64_t> ns = ParseScriptTime(head, r.recorded);
    if (!ns) Fail(line_number, "bad time ", head);
    if (*ns < last_ns) {
      const std::string times =
          FormatScriptTime(*ns) + " comes before the previous event at " + FormatScriptTime(last_ns);
      Fail(line_number, "time ", {}, times, false);
    }
    if (r.end_ns) Fail(line_number, "an event after the end", {}, {}, false);
    last_ns = *ns;
    const uint64_t ms = *ns / 1'000'000;
    const auto sub = static_cast<uint32_t>(*ns % 1'000'000);
    if (action == "end") {
      r.end_ns = *ns;
      continue;
    }
    const std::string_view name = words[2];
    if (action == "time") {
      const std::optional<machine::TimeOfDay> t = ParseTimeOfDay(name);
      if (!t) Fail(line_number, "bad time of day ", name, " (HH:MM:SS.CC)");
      r.times.push_back({*ns, *t, line_number});
      continue;
    }
    KeyEvent::Kind kind = KeyEvent::Down;
    if (action == "up")
      kind = KeyEvent::Up;
    else if (action == "repeat")
      kind = KeyEvent::Repeat;
    else if (action != "down" && action != "tap")
      Fail(line_number, "unknown action ", action, " (down, up or tap)");

    machine::KeyCode key{};
    if (name == "Break") {
      // Ctrl+Break is one event; its release does nothing.
      if (kind == KeyEvent::Repeat) Fail(line_number, "Break does not repeat", {}, {}, false);
      if (kind == KeyEvent::Up) continue;
      Insert(r.keys, {ms, KeyEvent::Break, {}, line_number, sub});
      continue;
    }
    if (name == "All") {
      // Every key let go at once, as when the window loses the keyboard.
      if (kind != KeyEvent::Up) Fail(line_number, "All goes only up", {}, {}, false);
      kind = KeyEvent::ReleaseAll;
    } else if (const std::optional<machine::KeyCode> k = KeyByName(name)) {
      key = *k;
    } else {
      Fail(line_number, "unknown key ", name);
    }
    Insert(r.keys, {ms, kind, key, line_number, sub});
    if (action == "tap") Insert(r.keys, {ms + TapMs, KeyEvent::Up, key, line_number, sub});
  }
  return r;
}

std::vector<KeyEvent> ParseKeyScript(std::string_view text) { return ParseRecording(text).keys; }

}  // namespace scripted
