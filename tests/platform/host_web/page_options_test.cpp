// The page's address: index.html?clock=HH:MM:SS.CC&keys=KEYSCRIPT&until=MS.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/host_web/page_options.h"

namespace {

using web_host::PageOptions;
using web_host::ParsePageQuery;
using web_host::UrlDecode;

TEST(PageOptions, NothingAskedIsALiveGame) {
  // An empty query, a lone question mark, an unknown name and empty pairs between ampersands must
  // all parse without throwing.
  for (const char* query : {"", "?", "?other=1", "?&&"}) {
    const PageOptions o = ParsePageQuery(query);
    EXPECT_FALSE(o.Scripted()) << query;
    EXPECT_FALSE(o.clock.has_value()) << query;
  }
}

TEST(PageOptions, ClockKeysAndUntil) {
  // After decoding, keys holds two script lines, "500 tap Space" and "3500 down Left": %20 and +
  // both give a space, %0A the line break.
  const PageOptions o = ParsePageQuery("?clock=12%3A34%3A56.78&keys=500%20tap%20Space%0A3500+down+Left%0A&until=9000");
  ASSERT_TRUE(o.clock.has_value());
  EXPECT_EQ(o.clock->hour, 12);
  EXPECT_EQ(o.clock->minute, 34);
  EXPECT_EQ(o.clock->second, 56);
  EXPECT_EQ(o.clock->hundredths, 78);
  ASSERT_TRUE(o.keys.has_value());
  ASSERT_EQ(o.keys->size(), 3u);  // the tap is a press and a release
  // A tap without a length is released 50 ms after its press, so 500 gives 550.
  EXPECT_EQ((*o.keys)[1].ms, 550u);
  EXPECT_EQ((*o.keys)[2].ms, 3500u);
  EXPECT_EQ(o.until_ms, 9000u);
  EXPECT_TRUE(o.Scripted());
  EXPECT_EQ(o.HandoverNs(), UINT64_MAX);  // stopped at 9000, never handed over
}

TEST(PageOptions, AScriptPlayedToItsEndHandsOver) {
  // Handover falls on the last event, here the release at 100 + 50 = 150 ms, given in nanoseconds.
  EXPECT_EQ(ParsePageQuery("keys=100%20tap%20A").HandoverNs(), 150'000'000u);
  // An empty script still counts as a script: it has no events to wait for, so it hands over at 0.
  EXPECT_EQ(ParsePageQuery("keys=").HandoverNs(), 0u);
  EXPECT_TRUE(ParsePageQuery("keys=").Scripted());
}

TEST(PageOptions, AShareLinkPlaysItsScript) {
  // The last event is a press at 900 ms with no release, so handover comes at 900 ms exactly.
  const PageOptions o = ParsePageQuery("?r=" + scripted::EncodeLink("100 tap A\n900 down Up\n"));
  EXPECT_TRUE(o.shared);
  ASSERT_TRUE(o.keys.has_value());
  ASSERT_EQ(o.keys->size(), 3u);
  EXPECT_EQ(o.HandoverNs(), 900'000'000u);
  EXPECT_FALSE(ParsePageQuery("?keys=100%20tap%20A").shared);
}

TEST(PageOptions, BadValuesAreNamed) {
  struct Case {
    std::string query;
    const char* message;
  } cases[] = {
      {"clock=25:00:00.00", "clock wants HH:MM:SS.CC"},
      {"clock=1:2:3", "clock wants HH:MM:SS.CC"},
      {"keys=100%20tap%20Nope", "keys: line 1"},
      {"keys=200%20tap%20A%0A100%20tap%20B", "keys: line 2"},
      {"until=soon", "until wants a time in milliseconds"},
      {"until=", "until wants a time in milliseconds"},
      {"r=AXn-oATi", "r: the link is damaged"},
      {"r=" + scripted::EncodeLink("100 tap Nope\n"), "r: line 1: unknown key"},
  };
  for (const Case& c : cases) {
    try {
      ParsePageQuery(c.query);
      ADD_FAILURE() << c.query << " was accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.query << ": " << e.what();
    }
  }
}

TEST(PageOptions, UrlDecoding) {
  EXPECT_EQ(UrlDecode("a+b%20c%0a%3D%"), "a b c\n=%");
  EXPECT_EQ(UrlDecode("%zz%4"), "%zz%4");  // broken escapes stay as they are
}

}  // namespace
