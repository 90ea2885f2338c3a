/*
 * Turns a script into a token fit for an address and back, and reads the parameters of such an
 * address. EncodeLink puts a three-byte header, format then check, before the bits from
 * EncodeLinkBits and spells the whole in unpadded base64url. DecodeLink goes the other way,
 * testing format, length and check before DecodeLinkBits gets the payload. ReadLinkQuery builds on
 * both decoders, and the faults found here are thrown as LinkError.
 */
#include "platform/host_scripted/share_link.h"

#include <algorithm>
#include <vector>

#include "platform/host_scripted/key_script.h"
#include "platform/host_scripted/link_codec.h"
#include "platform/host_scripted/message_text.h"

namespace scripted {

namespace {

constexpr uint8_t Format = 1;

// FNV-1a over the bytes from `first` on, cut to 16 bits. Links already given out depend on each
// step, so a change here makes them fail the check.
uint16_t Check(const std::vector<uint8_t>& bytes, size_t first) {
  uint32_t h = 2166136261u;
  for (size_t i = first; i < bytes.size(); ++i) h = (h ^ bytes[i]) * 16777619u;
  // FNV's low bits see only the bytes' low bits: mixed, every bit counts in both halves.
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return static_cast<uint16_t>(h);
}

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string ToBase64(const std::vector<uint8_t>& bytes) {
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (uint8_t b : bytes) {
    acc = acc << 8 | b;
    bits += 8;
    while (bits >= 6) out += Alphabet[(acc >> (bits -= 6)) & 63];
  }
  // The last bits are filled up with zeros: the single byte 0x01 gives "AQ", six bits 000000 and
  // then 01 with four zeros.
  if (bits > 0) out += Alphabet[(acc << (6 - bits)) & 63];
  return out;
}

std::vector<uint8_t> FromBase64(std::string_view text) {
  std::vector<uint8_t> bytes;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    // Searching 64 characters leaves out the array's closing NUL, so a NUL in the text is refused
    // too.
    const char* at = std::find(Alphabet, Alphabet + 64, c);
    if (at == Alphabet + 64)
      throw LinkError("the link has a character base64url does not use: " + Quoted(std::string(1, c)));
    acc = acc << 6 | static_cast<uint32_t>(at - Alphabet);
    bits += 6;
    if (bits >= 8) bytes.push_back(static_cast<uint8_t>(acc >> (bits -= 8)));
  }
  // One character over a multiple of four brings only 6 bits, too few for a byte.
  if (text.size() % 4 == 1) throw LinkError("the link is cut short (its length is not one base64url gives)");
  return bytes;
}

machine::TimeOfDay ClockFromQuery(std::string_view text) {
  const auto cs = TimeOfDayCs(text);
  if (!cs) throw LinkError("clock wants HH:MM:SS.CC, got " + Quoted(text));
  // Hundredths of a second split into fields: 01:02:03.04 is 372304, giving 1, 62 % 60 = 2, 3723 %
  // 60 = 3 and 4.
  return {static_cast<int>(*cs / 360000), static_cast<int>(*cs / 6000 % 60), static_cast<int>(*cs / 100 % 60),
          static_cast<int>(*cs % 100)};
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string EncodeLink(std::string_view text) {
  const std::vector<uint8_t> best = EncodeLinkBits(text);
  std::vector<uint8_t> bytes = {Format, 0, 0};
  bytes.insert(bytes.end(), best.begin(), best.end());
  // Taken from byte 3, past the header, because the check cannot cover its own two bytes.
  const uint16_t check = Check(bytes, 3);
  bytes[1] = static_cast<uint8_t>(check >> 8);
  bytes[2] = static_cast<uint8_t>(check);
  return ToBase64(bytes);
}

std::string DecodeLink(std::string_view token) {
  if (token.empty()) throw LinkError("the link is empty");
  const std::vector<uint8_t> bytes = FromBase64(token);
  // There is a byte 0 to read: the token is not empty, and FromBase64 refuses a single character.
  if (bytes[0] != Format)
    throw LinkError("the link is of format " + std::to_string(bytes[0]) + ", this program reads format " +
                    std::to_string(Format));
  if (bytes.size() < 4) throw LinkError("the link is cut short");
  if (Check(bytes, 3) != (bytes[1] << 8 | bytes[2]))
    throw LinkError("the link is damaged: its check does not match (cut short or mistyped?)");

  std::string fault;
  std::string decoded = DecodeLinkBits(bytes, 3, fault);
  if (!fault.empty()) throw LinkError(fault);
  return decoded;
}

// A '%' without two hex digits after it is kept as it stands: "%41" becomes "A", "%4" stays "%4".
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

LinkedGame ReadLinkQuery(std::string_view address) {
  std::string_view query = address;
  LinkedGame game;
  // A token alone stands for its address.
  if (!address.empty() && address.find_first_of("?=&/") == std::string_view::npos) {
    game.script = DecodeLink(address);
    game.shared = true;
    return game;
  }
  if (const size_t mark = query.find('?'); mark != std::string_view::npos) query.remove_prefix(mark + 1);
  if (const size_t hash = query.find('#'); hash != std::string_view::npos) query = query.substr(0, hash);
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    // Without the test for npos, amp + 1 would wrap to 0 and the loop would read the same pair
    // forever.
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    const size_t eq = pair.find('=');
    // Decoded only after the split, so that an escaped '&' or '=' stays part of its value.
    const std::string name = UrlDecode(pair.substr(0, eq));
    const std::string value = eq == std::string_view::npos ? std::string() : UrlDecode(pair.substr(eq + 1));
    if ((name == "r" || name == "keys") && game.script)
      throw LinkError("the address gives its keys twice (r= or keys= once only)");
    if (name == "clock") {
      game.clock = ClockFromQuery(value);
    } else if (name == "keys") {
      game.script = value;
    } else if (name == "r") {
      try {
        game.script = DecodeLink(value);
      } catch (const LinkError& e) {
        throw LinkError(std::string("r: ") + e.what());
      }
      game.shared = true;
    } else if (name == "until") {
      // UINT64_MAX marks text that is no number and, once set, stays: "12x" goes 1, 12,
      // UINT64_MAX. Thirteen digits at most keep the sum from overflowing.
      uint64_t ms = value.empty() || value.size() > 13 ? UINT64_MAX : 0;
      for (char c : value)
        ms = c >= '0' && c <= '9' && ms != UINT64_MAX ? ms * 10 + static_cast<uint64_t>(c - '0') : UINT64_MAX;
      if (ms > MaxScriptMs) throw LinkError("until wants a time in milliseconds, got " + Quoted(value));
      game.until_ms = ms;
    }
  }
  return game;
}

}  // namespace scripted
