/*
 * Checks that a key script or recording survives the trip into a short URL token and back byte for
 * byte, and that damaged tokens and bad addresses are refused. The tests make their tokens with
 * EncodeLink and then cut, extend or alter them. DecodeLink is tried on bare tokens, ReadLinkQuery
 * on addresses whose query can give a shared link, plain keys, a clock and a limit. Both report
 * faults by throwing LinkError, and the tests look for a phrase in its message.
 */
#include "platform/host_scripted/share_link.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using scripted::DecodeLink;
using scripted::EncodeLink;
using scripted::LinkError;
using scripted::ReadLinkQuery;

// The message of the LinkError that decoding throws ("" when it decodes).
std::string DecodeError(const std::string& token) {
  // Just LinkError is caught; another exception passes through and fails the test. An empty result
  // stands for success, so the cut and typo tests ask for a non-empty message.
  try {
    DecodeLink(token);
  } catch (const LinkError& e) {
    return e.what();
  }
  return "";
}

struct RoundTrip {
  const char* name;
  const char* text;
};

// Recording texts as a recorder writes them, and texts written by hand.
constexpr RoundTrip RoundTrips[] = {
    {"nothing", ""},
    {"a line break only", "\n"},
    {"a key script", "500 tap Space\n3500 tap Space\n5000 tap 1\n5500 tap Enter\n7600 down Up\n8000 up Up\n"},
    {"no final line break", "100 down Left\n200 up Left"},
    {"a recording",
     "recording 1\nclock 23:59:59.99\n1000.000250 down Left\n1500.000250 repeat Left\n"
     "1600.000250 repeat Left\n1633.375 up Left\n2000 time 00:00:01.99\n9000 end\n"},
    {"fractions of every length", "1.5 down A\n2.25 up A\n3.125 down B\n4.0625 up B\n5.03125 down C\n6.015625 up C\n"},
    {"six decimals when there is a fraction",
     "12345.678750 down Left\n12345.700000 up Left\n12346 down Right\n12346.000001 up Right\n"},
    {"always six decimals", "0.000000 down Up\n0.125000 up Up\n10.000000 tap Enter\n"},
    {"three decimals when whole microseconds", "1.000 down Up\n2.500 up Up\n3.000125 tap Up\n"},
    {"repeats of held keys, two at once",
     "0 down Up\n500 repeat Up\n600 repeat Up\n650 down Left\n1150 repeat Left\n1200 up Up\n1250 repeat Left\n"
     "1300 up Left\n1400 repeat Up\n"},
    {"repeats off the keyboard's rhythm", "0 down Down\n497.5 repeat Down\n601.25 repeat Down\n599 repeat Down\n"},
    {"Break, pressed, tapped and let go", "100 down Break\n200 up Break\n300 tap Break\n400 down Break\n"},
    {"every kind of key",
     "1 tap Esc\n2 tap 0\n3 tap 9\n4 tap Z\n5 tap KP0\n6 tap KP9\n7 tap F1\n8 tap F10\n"
     "9 tap Backspace\n10 tap Tab\n11 tap LShift\n12 tap RShift\n13 tap Ctrl\n14 tap Alt\n"},
    {"the longest times", "999999999999.999999 down Up\n1000000000000 up Up\n1000000000000 end\n"},
    {"time readings across midnight",
     "clock 23:59:59.00\n50 time 23:59:59.05\n2000 time 00:00:01.00\n"
     "2000 time 12:00:00.00\n90000000 time 00:59:59.00\n"},
    {"several recordings and no-fm", "recording 1\nno-fm\nrecording 22\nclock 00:00:00.00\nno-fm\n"},
    {"comments, blank lines and spaces", "# a comment\n\n100 tap A  # after\n  200 tap B\n300\ttap C\n\n\n"},
    {"lines the link does not know",
     "100 tap Nope\n200 press A\nrecording\nclock 24:00:00.00\n300 time 1:2:3\n"
     "400 end now\n0100 tap A\n5. tap A\n6.1234567 tap A\n"},
    {"times out of order", "500 tap A\n100 tap B\n600 repeat B\n50 end\n"},
    {"line ends of Windows", "100 tap A\r\n200 tap B\r\n"},
    {"bytes that are not text", "\x01\x7f\xff\xfe 100 tap A\n\xc3\xa9\n"},
};

TEST(ShareLink, EveryTextComesBackExactly) {
  for (const RoundTrip& c : RoundTrips) {
    SCOPED_TRACE(c.name);
    const std::string token = EncodeLink(c.text);
    // This is base64url without the padding sign, so a token goes into a query unescaped. The
    // search returns npos when no other character is found.
    EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos)
        << token;
    EXPECT_EQ(DecodeLink(token), c.text);
  }
}

TEST(ShareLink, RecordingLinesCostBitsNotCharacters) {
  // A key held for ten seconds: a press, 96 repeats on the keyboard's rhythm (each a
  // little late, as a real-time host delivers them) and a release.
  std::string text = "recording 1\nclock 12:00:00.00\n1000.001250 down Up\n";
  // The first repeat comes 500 ms after the press, and each step adds 0, 1250 or 2500 ns to the
  // 100 ms, so the lateness builds up: 1500.001250, 1600.001250, 1700.002500, 1800.005000.
  uint64_t ns = 1'500'001'250;
  for (int i = 0; i < 96; ++i, ns += 100'000'000 + 1250 * (i % 3)) {
    char line[64];
    // The remainder needs its six digits: 1'250 ns is .001250, and unpadded it would read as
    // .1250, another time.
    std::snprintf(line, sizeof line, "%llu.%06llu repeat Up\n", static_cast<unsigned long long>(ns / 1'000'000),
                  static_cast<unsigned long long>(ns % 1'000'000));
    text += line;
  }
  text += "11200.002500 up Up\n11200.002500 end\n";
  const std::string token = EncodeLink(text);
  EXPECT_EQ(DecodeLink(token), text);
  // A few bits a repeat (their text is 21 characters each), beside the header's 22 characters.
  EXPECT_LT(token.size(), 120u) << token.size() << " characters for " << text.size();
}

// A live game's releases and repeats mostly fall on whole milliseconds (in waits) and
// its presses between two port reads: the finer times cost their own rest, not a finer
// unit for every line.
TEST(ShareLink, AFewFineTimesCostOnlyTheirRests) {
  // Builds the same game in two versions with the same lines and whole milliseconds; fine adds
  // fractions to every fourth press and to one repeat of each held key.
  auto game = [](bool fine) {
    std::string text = "recording 1\nclock 08:00:00.00\n";
    uint64_t ms = 1000;
    for (int i = 0; i < 60; ++i, ms += 700 + 37 * (i % 5)) {
      const char* key = i % 3 == 0 ? "Up" : "Left";
      const bool fine_press = fine && i % 4 == 0;
      text += std::to_string(ms) + (fine_press ? "." + std::to_string(100000 + 1250 * i) : "") + " down " + key + "\n";
      if (i % 10 == 5) {  // held: repeats a little early and late of their rhythm, one of them fine
        text += std::to_string(ms + 499) + " repeat " + key + "\n";
        text += std::to_string(ms + 601) + (fine ? ".001250" : "") + " repeat " + key + "\n";
        text += std::to_string(ms + 700) + " repeat " + key + "\n";
      }
      text += std::to_string(ms + 120 + i % 7) + " up " + key + "\n";
    }
    // The end has a fraction in both versions, so the comparison measures just the added ones.
    return text + std::to_string(ms) + ".002500 end\n";
  };
  const std::string whole = EncodeLink(game(false)), fine = EncodeLink(game(true));
  EXPECT_EQ(DecodeLink(fine), game(true));
  // 16 fine times, about 10 bits each.
  EXPECT_LT(fine.size(), whole.size() + 40) << whole.size() << " characters for whole times, " << fine.size();
}

TEST(ShareLink, BadTokensNameTheirFault) {
  const std::string good = EncodeLink("500 tap Space\n3500 tap Space\n5000 tap 1\n");
  std::string wrong_format = EncodeLink("");
  // The first character holds the top six bits of the first byte. Byte 1 is 00000001, so they are
  // 000000, or A; C is 000010 and makes the byte 00001001, which is 9. The two low bits come from
  // the second character.
  wrong_format[0] = 'C';  // the first byte, 9 instead of 1
  std::string mistyped = good;
  // Takes B where the character is already A, so that the token surely changes. The middle lies
  // clear of the format byte and of padding bits at the end.
  mistyped[good.size() / 2] = mistyped[good.size() / 2] == 'A' ? 'B' : 'A';
  // One character is six bits, less than a byte, and four are three bytes; both are reported as
  // cut short. Losing the last four characters of a longer token, or gaining four, is found by the
  // check instead.
  struct Case {
    std::string token;
    const char* message;
  } cases[] = {
      {"", "the link is empty"},
      {good + "%", "a character base64url does not use: \"%\""},
      {good.substr(0, 5) + "=" + good.substr(5), "a character base64url does not use: \"=\""},
      {good.substr(0, 1), "cut short"},
      {good.substr(0, 4), "cut short"},
      {good.substr(0, good.size() - 4), "its check does not match"},
      {mistyped, "its check does not match"},
      {good + "AAAA", "its check does not match"},
      {wrong_format, "the link is of format 9, this program reads format 1"},
  };
  for (const Case& c : cases) {
    const std::string message = DecodeError(c.token);
    EXPECT_NE(message.find(c.message), std::string::npos) << c.token << ": \"" << message << "\"";
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  }
}

TEST(ShareLink, NoCutOrMistypeOfALinkDecodes) {
  const std::string text =
      "recording 1\nclock 08:15:00.00\n900.001250 down Left\n1400.002500 repeat Left\n"
      "1450 up Left\n2000 time 08:15:02.00\n2100 tap Break\n# note\n3000 end\n";
  const std::string token = EncodeLink(text);
  for (size_t n = 0; n < token.size(); ++n)
    EXPECT_NE(DecodeError(token.substr(0, n)), "") << "cut to " << n << " characters";
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  for (size_t i = 0; i < token.size(); ++i) {
    std::string typo = token;
    // The shift 1 + i % 63 lies between 1 and 63, so it is no multiple of 64, and varying it
    // changes different bits along the token.
    typo[i] = alphabet[(alphabet.find(token[i]) + 1 + i % 63) % 64];  // never the same character
    // The last character's low bits may be padding that nobody reads.
    if (i + 1 == token.size()) continue;
    EXPECT_NE(DecodeError(typo), "") << "character " << i << " mistyped";
  }
}

TEST(ShareLink, AddressesOfEveryForm) {
  const std::string text = "100 tap Space\n";
  const std::string token = EncodeLink(text);
  // The forms differ in what surrounds the query: a full URL, a relative one with a fragment, a
  // bare token, or a query alone. In keys both %20 and + are spaces and %0A ends a line. until=0
  // is a limit of its own, which is why -1 stands for none, and the unknown parameter is passed
  // over.
  struct Case {
    std::string address;
    const char* script;  // nullptr: none
    bool shared;
    const char* clock;  // "" none
    int64_t until;      // -1 none
  } cases[] = {
      {"https://example.org/zemk/index.html?r=" + token, "100 tap Space\n", true, "", -1},
      {"index.html?r=" + token + "#top", "100 tap Space\n", true, "", -1},
      {token, "100 tap Space\n", true, "", -1},
      {"?clock=12%3A34%3A56.78&keys=500%20tap%20Space%0A3500+down+Left%0A&until=9000",
       "500 tap Space\n3500 down Left\n", false, "12:34:56.78", 9000},
      {"http://127.0.0.1:8000/?other=1&until=0", nullptr, false, "", 0},
      {"", nullptr, false, "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const scripted::LinkedGame game = ReadLinkQuery(c.address);
    // Asserted, not expected, because the script is dereferenced next.
    ASSERT_EQ(game.script.has_value(), c.script != nullptr);
    if (c.script) {
      EXPECT_EQ(*game.script, c.script);
    }
    EXPECT_EQ(game.shared, c.shared);
    ASSERT_EQ(game.clock.has_value(), *c.clock != '\0');
    if (game.clock) {
      char clock[16];
      std::snprintf(clock, sizeof clock, "%02d:%02d:%02d.%02d", game.clock->hour, game.clock->minute,
                    game.clock->second, game.clock->hundredths);
      EXPECT_STREQ(clock, c.clock);
    }
    EXPECT_EQ(game.until_ms.has_value(), c.until >= 0);
    if (game.until_ms) {
      EXPECT_EQ(static_cast<int64_t>(*game.until_ms), c.until);
    }
  }
}

TEST(ShareLink, BadAddressesNameTheParameter) {
  const std::string token = EncodeLink("100 tap Space\n");
  // A token and keys both supply the script, so giving both is refused. Faults inside the token
  // come with the parameter's name in front. An empty r is a fault, whereas an empty address asks
  // for nothing. Empty keys are not what the last query is refused for: its message is about
  // until.
  struct Case {
    std::string address;
    const char* message;
  } cases[] = {
      {"?r=" + token + "&keys=1%20tap%20A", "gives its keys twice"},
      {"?r=" + token.substr(0, token.size() - 4), "r: the link is damaged"},
      {"?r=", "r: the link is empty"},
      {"?r=" + token + "&clock=7:00", "clock wants HH:MM:SS.CC, got \"7:00\""},
      {"?keys=&until=later", "until wants a time in milliseconds, got \"later\""},
      {"#$!", "a character base64url does not use"},
  };
  for (const Case& c : cases) {
    try {
      ReadLinkQuery(c.address);
      ADD_FAILURE() << c.address << " was read";
    } catch (const LinkError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.address << ": " << e.what();
    }
  }
}

}  // namespace
