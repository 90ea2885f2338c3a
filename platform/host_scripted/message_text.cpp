/*
 * Builds the quoted form one input character at a time. Quoted handles ASCII itself and passes
 * bytes from 0x80 up to Utf8Sequence, whose length decides how far it moves on and whose code
 * point Invisible then judges. UpperHex writes the digits of both escape forms. No state outlives
 * a call.
 */
#include "platform/host_scripted/message_text.h"

#include <cstdint>

namespace scripted {

namespace {

// The length of the well-formed UTF-8 sequence at text[i] and its code point, or 0.
size_t Utf8Sequence(std::string_view text, size_t i, uint32_t& code) {
  const auto lead = static_cast<unsigned char>(text[i]);
  size_t length = 0;
  uint32_t min = 0;
  // C0 and C1 could only start overlong forms, and F5 and up would pass 0x10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1Fu, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0Fu, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07u, min = 0x10000;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = code << 6 | (next & 0x3Fu);
  }
  // Overlong forms and surrogates fail here: E0 80 AF gives 0x2F, below min 0x800.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// C1 controls, and the characters that reorder or break a line without being seen.
bool Invisible(uint32_t code) {
  // The first test suffices for C1 because Quoted only asks about codes from 0x80 up.
  return code <= 0x9F || (code >= 0x200B && code <= 0x200F) || (code >= 0x2028 && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069) || code == 0xFEFF;
}

}  // namespace

std::string UpperHex(uint32_t value, int digits) {
  std::string text;
  // Lowest digit first, each put in front: 0xA with 2 digits gives "A", then "0A".
  for (; value != 0 || digits > 0; value >>= 4, --digits) text.insert(text.begin(), "0123456789ABCDEF"[value & 15]);
  return text;
}

std::string Quoted(std::string_view text, size_t max_chars) {
  std::string out = "\"";
  size_t i = 0;
  // An escape counts as one character, however long its output.
  for (size_t shown = 0; i < text.size() && shown < max_chars; ++shown) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c == '\t' || c == '\n' || c == '\r') {
      out += c == '\t' ? "\\t" : c == '\n' ? "\\n" : "\\r";
      ++i;
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++i;
    } else {
      uint32_t code = 0;
      const size_t length = c >= 0x80 ? Utf8Sequence(text, i, code) : 0;
      if (length != 0 && !Invisible(code)) {
        out.append(text.substr(i, length));
      } else if (length != 0) {
        out += "\\u{" + UpperHex(code, 4) + '}';
      } else {
        out += "\\x" + UpperHex(c, 2);
      }
      // After a bad byte only that byte is skipped, so E2 41 gives \xE2A.
      i += length != 0 ? length : 1;
    }
  }
  out += '"';
  if (i < text.size()) out += "...";
  return out;
}

}  // namespace scripted
