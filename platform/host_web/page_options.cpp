/*
 * Parses the page's query string into options. The query is split at each & and at the first =
 * before anything is decoded, so an escaped %26 or %3D stays inside its value. Bad values throw
 * std::invalid_argument, which main shows on the page; unknown names are ignored, and a repeated
 * name overwrites the earlier value.
 */
#include "platform/host_web/page_options.h"

#include <charconv>
#include <stdexcept>

namespace web_host {

namespace {

constexpr uint64_t NsPerMs = 1'000'000;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Number(std::string_view text, uint64_t& value) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be digits: 12ab stops early at the a and fails, as does a number too large
  // for 64 bits.
  return ec == std::errc() && end == text.data() + text.size();
}

machine::TimeOfDay ParseClock(std::string_view text) {
  uint64_t h = 0, m = 0, s = 0, c = 0;
  // The size test guards the fixed positions read after it. 09:05:30.25 passes, 9:05:30.25 does
  // not.
  const bool ok = text.size() == 11 && text[2] == ':' && text[5] == ':' && text[8] == '.' &&
                  Number(text.substr(0, 2), h) && Number(text.substr(3, 2), m) && Number(text.substr(6, 2), s) &&
                  Number(text.substr(9, 2), c) && h < 24 && m < 60 && s < 60;
  if (!ok) throw std::invalid_argument("clock wants HH:MM:SS.CC, got \"" + std::string(text) + "\"");
  return {static_cast<int>(h), static_cast<int>(m), static_cast<int>(s), static_cast<int>(c)};
}

}  // namespace

std::string UrlDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

uint64_t PageOptions::HandoverNs() const {
  // A time limit rules out the handover, even when there are keys.
  if (until_ms || !keys) return UINT64_MAX;
  // A last event at 1500 ms gives 1,500,000,000 ns; an empty script hands over at once.
  return keys->empty() ? 0 : keys->back().ms * NsPerMs;
}

PageOptions ParsePageQuery(std::string_view query) {
  if (!query.empty() && query[0] == '?') query.remove_prefix(1);
  PageOptions options;
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    const size_t eq = pair.find('=');
    const std::string name = UrlDecode(pair.substr(0, eq));
    const std::string value = eq == std::string_view::npos ? std::string() : UrlDecode(pair.substr(eq + 1));
    if (name == "clock") {
      options.clock = ParseClock(value);
    } else if (name == "keys") {
      try {
        options.keys = scripted::ParseKeyScript(value);
      } catch (const scripted::ScriptError& e) {
        throw std::invalid_argument(std::string("keys: ") + e.what());
      }
    } else if (name == "until") {
      uint64_t ms = 0;
      if (!Number(value, ms) || ms > scripted::MaxScriptMs)
        throw std::invalid_argument("until wants a time in milliseconds, got \"" + value + "\"");
      options.until_ms = ms;
    }
  }
  return options;
}

}  // namespace web_host
