// zemk-replay --link: a page's share link plays as the page plays it, exactly as the
// same script does with --keys; a link it cannot read is one line and status 2.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/host_scripted/share_link.h"
#include "tests/support/outputs.h"
#include "tests/support/replay_run.h"

namespace {

using test::ReplayRun;

// The last key goes up at 8200, so runs that stop at 9000 play the whole script. The
// percent-encoded copy in the test below has to change together with this one.
constexpr const char* Walk =
    "500 tap Space\n3500 tap Space\n5000 tap 1\n5500 tap Enter\n7000 tap Space\n7600 down Up\n8200 up Up\n";

// Binary mode hands over the bytes as stored, so the comparisons below are exact.
std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One run fed the script itself sets the reference; each way of writing the link must then give
// the same printed output, picture and state, byte for byte.
TEST(ReplayLink, ALinkPlaysAsItsScriptDoesWithKeys) {
  // The state is taken 100 after the last key event and the picture at the stop time, so both
  // depend on every key having been played.
  const std::vector<std::string> outputs = {"--until", "9000", "--shot", "9000:a.png", "--state", "8300:s.json"};
  std::vector<std::string> keys_args = outputs;
  keys_args.insert(keys_args.end(), {"--clock", "12:34:56.78"});
  const ReplayRun expected = test::RunReplay(keys_args, Walk);
  ASSERT_EQ(expected.status, 0) << expected.err;

  // The token is made from the same text as the reference, so the two key sources cannot drift
  // apart.
  const std::string token = scripted::EncodeLink(Walk);
  const std::string escaped =
      "500%20tap%20Space%0A3500%20tap%20Space%0A5000%20tap%201%0A5500%20tap%20Enter%0A"
      "7000%20tap%20Space%0A7600%20down%20Up%0A8200%20up%20Up%0A";
  // The third case gives two clocks: matching the reference, which ran at 12:34:56.78, proves that
  // the command line's beats the link's 01:00:00.00.
  struct Case {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"a share link", {"--link", "https://example.org/zemk/index.html?r=" + token + "&clock=12:34:56.78"}},
      {"its token alone", {"--link", token, "--clock", "12:34:56.78"}},
      {"the command line's clock first",
       {"--clock", "12:34:56.78", "--link", "index.html?clock=01:00:00.00&r=" + token}},
      {"an address of keys", {"--link", "http://127.0.0.1:8000/?clock=12%3A34%3A56.78&keys=" + escaped}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), outputs.begin(), outputs.end());
    // No script is passed here, so the keys can come only from the link.
    const ReplayRun run = test::RunReplay(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected.out);
    EXPECT_EQ(FileBytes(run.Path("a.png")), FileBytes(expected.Path("a.png")));
    EXPECT_EQ(FileBytes(run.Path("s.json")), FileBytes(expected.Path("s.json")));
  }
  // The link's stop time is the run's, as the page's is.
  const ReplayRun stopped = test::RunReplay({"--link", "?until=1234&r=" + token});
  // No --until is given; 1234 falls between the taps at 500 and 3500.
  EXPECT_EQ(stopped.LastLine(), "stopped at 1234");
}

TEST(ReplayLink, BadLinksGiveStatus2AndOneLineNamingTheFault) {
  const std::string token = scripted::EncodeLink(Walk);
  // "%25" unescapes to a bare "%", and the script whose second line goes back from 100 to 50
  // encodes well but is refused as a script.
  struct Case {
    std::vector<std::string> args;
    const char* mentions;
  } cases[] = {
      {{"--link"}, "--link wants a value"},
      {{"--link", "?r=" + token.substr(0, token.size() - 4)}, "--link: r: the link is damaged"},
      {{"--link", "?r=" + token + "%25"}, "a character base64url does not use: \"%\""},
      {{"--link", "?r="}, "--link: r: the link is empty"},
      {{"--link", "https://example.org/index.html"}, "carries no game"},
      {{"--link", "?r=" + token + "&keys=100%20tap%20A"}, "gives its keys twice"},
      {{"--link", "?clock=noon&r=" + token}, "clock wants HH:MM:SS.CC, got \"noon\""},
      {{"--link", "?r=" + scripted::EncodeLink("100 tap A\n50 tap B\n")}, "the link: line 2"},
      {{"--keys", "k.txt", "--link", "?r=" + token}, "--link and --keys both give the keys"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ReplayRun run = test::RunReplay(c.args);
    EXPECT_EQ(run.status, 2);
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix.
    EXPECT_EQ(run.err.rfind("zemk-replay: ", 0), 0u) << run.err;
    EXPECT_EQ(test::SplitLines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
