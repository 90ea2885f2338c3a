#include "platform/host_scripted/message_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using scripted::Quoted;

struct QuoteCase {
  std::string text;
  std::string shown;
};

TEST(MessageText, InputIsQuotedWithEveryInvisibleOrControllingByteEscaped) {
  const QuoteCase cases[] = {
      {"Esc", "\"Esc\""},
      {"", "\"\""},
      {"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},
      {"a\tb\nc\rd", "\"a\\tb\\nc\\rd\""},
      {"\x1b[2J\x07\x7f", "\"\\x1B[2J\\x07\\x7F\""},
      {std::string("nul\0end", 7), "\"nul\\x00end\""},
      {"\xc3\x84pfel", "\"\xc3\x84pfel\""},  // UTF-8 letters stay as they are
      {"\xc2\x9b"
       "31m",
       "\"\\u{009B}31m\""},  // C1 control sequence introducer
      {"\xe2\x80\xae"
       "txt",
       "\"\\u{202E}txt\""},                     // right-to-left override
      {"\xe2\x80\xa8", "\"\\u{2028}\""},        // line separator
      {"\xff\xfe", "\"\\xFF\\xFE\""},           // not UTF-8
      {"\xc0\xaf", "\"\\xC0\\xAF\""},           // overlong
      {"\xed\xa0\x80", "\"\\xED\\xA0\\x80\""},  // surrogate
      {"end\xe2\x82", "\"end\\xE2\\x82\""},     // cut short
  };
  for (const QuoteCase& c : cases) EXPECT_EQ(Quoted(c.text), c.shown) << c.text;
}

TEST(MessageText, AtMostEightyCharactersAreShown) {
  EXPECT_EQ(Quoted(std::string(80, 'x')), "\"" + std::string(80, 'x') + "\"");
  EXPECT_EQ(Quoted(std::string(10'000'000, 'x')), "\"" + std::string(80, 'x') + "\"...");
  // Characters, not bytes: 81 two-byte letters show 80 of them.
  std::string letters;
  for (int i = 0; i < 81; ++i) letters += "\xc3\x84";
  EXPECT_EQ(Quoted(letters), "\"" + letters.substr(0, 160) + "\"...");
  // An escape counts as the one character it stands for.
  EXPECT_EQ(Quoted(std::string(100, '\x1b')).size(), 1 + 80 * 4 + 1 + 3);
  EXPECT_EQ(Quoted("abcdef", 3), "\"abc\"...");
  EXPECT_EQ(Quoted(std::string(200, 'y'), std::string::npos).size(), 202u);
}

// Hex digits pad to their width and never cut a value that needs more.
TEST(MessageText, UpperHexPadsButNeverCuts) {
  const struct {
    uint32_t value;
    int digits;
    const char* text;
  } cases[] = {{0, 2, "00"}, {0xB, 2, "0B"}, {0xFE, 2, "FE"}, {0x9B, 4, "009B"}, {0x10FFFF, 4, "10FFFF"}, {0, 0, ""}};
  for (const auto& c : cases) EXPECT_EQ(scripted::UpperHex(c.value, c.digits), c.text) << c.value;
}

}  // namespace
