// User input (a script line, an argument, a file name) quoted for a one-line error
// message, so that no byte of it can move the cursor, change colors or break the
// line on the terminal that shows the message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace scripted {

constexpr size_t MaxQuotedChars = 80;

// The text in double quotes: control characters, bytes that are not UTF-8 and the
// invisible Unicode line and direction marks become escapes (\t, \n, \r, \xHH, \u{HHHH}),
// quotes and backslashes get a backslash. At most max_chars characters of the text
// are shown; "..." after the closing quote says that it went on.
std::string Quoted(std::string_view text, size_t max_chars = MaxQuotedChars);

// The value in upper-case hexadecimal, at least this many digits (zeros before it);
// written by hand, so that the page's code needs no printf.
std::string UpperHex(uint32_t value, int digits);

}  // namespace scripted
