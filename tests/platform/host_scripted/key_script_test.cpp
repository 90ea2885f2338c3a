/*
 * Checks the text format of keyboard scripts from key names up to whole recordings. Name lookups
 * are compared with a table of codes, then short scripts are parsed and their events compared by
 * time, kind, key and source line. The later tests feed the recording parser, which accepts the
 * same key lines and, after its header, sub-millisecond times, repeats, clock readings and an end
 * mark. Malformed input of both kinds runs through tables that pin the line number and a fragment
 * of the error message.
 */
#include "platform/host_scripted/key_script.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using machine::KeyCode;
using scripted::KeyEvent;
using scripted::ParseKeyScript;
using scripted::ScriptError;

struct NameCase {
  const char* name;
  // The flag is part of a key's identity: Up is {72, true} while KP8 is {72, false}, so comparing
  // the number alone would take one for the other.
  KeyCode code;
};

TEST(KeyScriptNames, NamesGiveTheirSetOneCodes) {
  const NameCase cases[] = {
      {"Esc", {1, false}},        {"1", {2, false}},     {"4", {5, false}},       {"9", {10, false}},
      {"0", {11, false}},         {"A", {30, false}},    {"N", {49, false}},      {"Q", {16, false}},
      {"Y", {21, false}},         {"Z", {44, false}},    {"Enter", {28, false}},  {"Space", {57, false}},
      {"Backspace", {14, false}}, {"Tab", {15, false}},  {"Up", {72, true}},      {"Down", {80, true}},
      {"Left", {75, true}},       {"Right", {77, true}}, {"LShift", {42, false}}, {"RShift", {54, false}},
      {"Ctrl", {29, false}},      {"Alt", {56, false}},  {"F1", {59, false}},     {"F10", {68, false}},
      {"KP0", {82, false}},       {"KP1", {79, false}},  {"KP5", {76, false}},    {"KP7", {71, false}},
      {"KP8", {72, false}},       {"KP9", {73, false}},
  };
  for (const NameCase& c : cases) {
    std::optional<KeyCode> code = scripted::KeyByName(c.name);
    // Stops the test on an unknown name, because the next line dereferences the optional and that
    // is undefined when it is empty.
    ASSERT_TRUE(code.has_value()) << c.name;
    EXPECT_EQ(*code, c.code) << c.name;
  }
}

TEST(KeyScriptNames, EveryNameParsesAndNamesADistinctKey) {
  std::vector<std::string> names = scripted::KeyNames();
  // A set drops duplicates, so equal sizes mean that no name is listed twice.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  std::set<std::pair<int, bool>> codes;
  for (const std::string& name : names) {
    // Uses "down" rather than "tap" so that a key gives exactly one event; a tap would add its
    // release.
    std::vector<KeyEvent> events = ParseKeyScript("7 down " + name + "\n");
    ASSERT_EQ(events.size(), 1u) << name;
    EXPECT_EQ(events[0].ms, 7u);
    if (name == "Break") {
      EXPECT_EQ(events[0].kind, KeyEvent::Break);
      // Break carries no key code to compare, so it stays out of the set and out of the total of
      // 69 below.
      continue;
    }
    EXPECT_EQ(events[0].kind, KeyEvent::Down);
    EXPECT_TRUE(codes.insert({events[0].key.make, events[0].key.extended}).second) << name << " shares its code";
  }
  // Esc, 10 digits, 26 letters, 4 editing keys, 4 arrows, 4 modifiers, 10 F-keys, 10 keypad digits.
  EXPECT_EQ(codes.size(), 1u + 10 + 26 + 4 + 4 + 4 + 10 + 10);
}

TEST(KeyScriptNames, UnknownNamesAreRejected) {
  // Names are matched exactly: case counts, F-keys stop at 10 and take no leading zero, and "10"
  // is not a digit key.
  for (const char* name : {"a", "esc", "ESC", "F0", "F11", "F01", "KP", "KP10", "AA", "Shift", "10", "", "Kp1"})
    EXPECT_FALSE(scripted::KeyByName(name).has_value()) << name;
  EXPECT_FALSE(scripted::KeyByName("Break").has_value());  // one event, not a key
}

TEST(KeyScript, TapPressesAndReleasesFiftyMillisecondsLater) {
  // B at 120 is accepted although A's release falls at 150: lines are ordered by their own times,
  // and the implied releases are merged in afterwards. B's release, 120 + 50, then ties with C's
  // press at 170.
  std::vector<KeyEvent> e = ParseKeyScript("100 tap A\n120 tap B\n170 down C\n");
  ASSERT_EQ(e.size(), 5u);
  const KeyCode a{30, false}, b{48, false}, c{46, false};
  // The last field is the script line, counted from 1, that produced the event; a tap's press and
  // release share it.
  EXPECT_EQ(e[0], (KeyEvent{100, KeyEvent::Down, a, 1}));
  EXPECT_EQ(e[1], (KeyEvent{120, KeyEvent::Down, b, 2}));
  EXPECT_EQ(e[2], (KeyEvent{150, KeyEvent::Up, a, 1}));
  // At one time, the earlier line's event comes first.
  EXPECT_EQ(e[3], (KeyEvent{170, KeyEvent::Up, b, 2}));
  EXPECT_EQ(e[4], (KeyEvent{170, KeyEvent::Down, c, 3}));
}

TEST(KeyScript, CommentsBlankLinesAndLineEndsAreIgnored) {
  std::vector<KeyEvent> e = ParseKeyScript(
      "# a comment line\n"
      "\n"
      "   \t\n"
      "0 down Right   # trailing comment\r\n"
      "  900\tup\tRight\r\n"
      "1000 tap Break");  // no final line break
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0], (KeyEvent{0, KeyEvent::Down, {77, true}, 4}));
  EXPECT_EQ(e[1], (KeyEvent{900, KeyEvent::Up, {77, true}, 5}));
  EXPECT_EQ(e[2].kind, KeyEvent::Break);
  EXPECT_EQ(e[2].ms, 1000u);
  EXPECT_TRUE(ParseKeyScript("").empty());
  EXPECT_TRUE(ParseKeyScript("# nothing\n\n").empty());
}

TEST(KeyScript, BreakIsOneEventWhateverTheAction) {
  std::vector<KeyEvent> e = ParseKeyScript("5 down Break\n6 up Break\n7 tap Break\n");
  // The "up" line is valid but yields nothing, leaving the events at 5 and 7.
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].ms, 5u);
  EXPECT_EQ(e[1].ms, 7u);
  EXPECT_EQ(e[1].kind, KeyEvent::Break);
}

TEST(KeyScript, EqualTimesAreInOrder) {
  std::vector<KeyEvent> e = ParseKeyScript("10 down A\n10 up A\n10 down A\n");
  ASSERT_EQ(e.size(), 3u);
  // The middle event tells the orders apart: sorting equal times by kind would put the release
  // first or last.
  EXPECT_EQ(e[1].kind, KeyEvent::Up);
}

struct BadScript {
  const char* text;
  // The line expected to be blamed, counted from 1, which need not be the last one in the text.
  int line;
  // A fragment the message must contain, either the offending word or part of the explanation, so
  // the full wording can change freely.
  const char* mentions;
};

TEST(KeyScript, MalformedLineIsAnErrorNamingItsLine) {
  const BadScript cases[] = {
      {"10 down A\n20 press A\n", 2, "press"},
      {"10 down\n", 1, "MS"},
      {"10 down A B\n", 1, "MS"},
      {"# c\n\nx down A\n", 3, "x"},
      {"-5 down A\n", 1, "-5"},
      {"1.5 down A\n", 1, "1.5"},
      {"10 down a\n", 1, "\"a\""},
      {"10 DOWN A\n", 1, "DOWN"},
      {"10 down F11\n", 1, "F11"},
      {"100 down A\n50 up A\n", 2, "before"},
      {"0 tap A\n1 tap B\n2 tap C\n3 tap Q\n2 up C\n", 5, "before"},
      {"99999999999999999999999 down A\n", 1, "99999"},
      {"18446744073709551 down A\n", 1, "18446744073709551"},  // would overflow in nanoseconds
  };
  for (const BadScript& c : cases) {
    try {
      ParseKeyScript(c.text);
      // Reached only if the parser accepted the text. The failure is not fatal, so the remaining
      // cases still run.
      ADD_FAILURE() << "no error for: " << c.text;
    } catch (const ScriptError& e) {
      EXPECT_EQ(e.line(), c.line) << c.text;
      std::string what = e.what();
      // Searching backwards from position 0 can match only at the start, so this requires the
      // message to begin with the line prefix.
      EXPECT_EQ(what.rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << what;
      EXPECT_NE(what.find(c.mentions), std::string::npos) << what;
    }
  }
}

TEST(Recording, ReadsEveryLineOfALiveGame) {
  // The digits after the point are a decimal fraction of a millisecond: 1700.25 means
  // 1,700,250,000 ns, not 25 ns past 1700 ms. Two lines may share that time.
  const scripted::Recording r = scripted::ParseRecording(
      "# made by ZEMK --record\n"
      "recording 1\n"
      "clock 23:59:58.75\n"
      "no-fm\n"
      "1200.000500 down Enter\n"
      "1700.25 repeat Enter\n"
      "1700.25 time 00:00:01.02\n"
      "1750 up Enter\n"
      "2000.123456 end\n");
  EXPECT_TRUE(r.recorded);
  ASSERT_TRUE(r.clock);
  EXPECT_EQ(scripted::FormatTimeOfDay(*r.clock), "23:59:58.75");
  EXPECT_TRUE(r.no_fm);
  // Four timed lines precede the end, but the clock reading goes to its own list, leaving three
  // key events.
  ASSERT_EQ(r.keys.size(), 3u);
  EXPECT_EQ(r.keys[0].Ns(), 1'200'000'500u);
  EXPECT_EQ(r.keys[1].kind, KeyEvent::Repeat);
  EXPECT_EQ(r.keys[1].Ns(), 1'700'250'000u);
  EXPECT_EQ(r.keys[2].kind, KeyEvent::Up);
  ASSERT_EQ(r.times.size(), 1u);
  EXPECT_EQ(r.times[0].ns, 1'700'250'000u);
  EXPECT_EQ(scripted::FormatTimeOfDay(r.times[0].time), "00:00:01.02");
  EXPECT_EQ(r.end_ns, 2'000'123'456u);
  EXPECT_EQ(r.LastNs(), 2'000'123'456u);
}

TEST(Recording, AKeyScriptIsARecordingWithoutExtras) {
  const scripted::Recording r = scripted::ParseRecording("100 tap A\n");
  EXPECT_FALSE(r.recorded);
  EXPECT_FALSE(r.clock);
  EXPECT_FALSE(r.end_ns);
  EXPECT_EQ(r.keys, ParseKeyScript("100 tap A\n"));
  // With no end line the last event decides, here the tap's release at 100 + 50 ms.
  EXPECT_EQ(r.LastNs(), 150'000'000u);
}

TEST(Recording, TimesWrittenAreReadBack) {
  // Covers zero, a lone nanosecond, both sides of a whole millisecond, and an hour plus one
  // nanosecond, where lost leading zeros or rounding in the fraction would show.
  for (uint64_t ns : {0ull, 1ull, 999'999ull, 1'000'000ull, 12'345'678'750ull, 3'600'000'000'001ull}) {
    const std::string text = "recording 1\n" + scripted::FormatScriptTime(ns) + " down A\n";
    // at() throws if no key was parsed, which fails the test, where plain indexing would read past
    // an empty vector.
    EXPECT_EQ(scripted::ParseRecording(text).keys.at(0).Ns(), ns) << text;
  }
}

TEST(Recording, MalformedLineIsAnErrorNamingItsLine) {
  // The cases fix several limits: the header precedes key lines, a fraction has at most six
  // digits, order is checked below the millisecond (5.4 after 5.5 fails), and an event after the
  // end is blamed on its own line, not on the end line.
  const BadScript cases[] = {
      {"10 down A\nrecording 1\n", 2, "come first"},
      {"recording 2\n", 1, "recording 1"},
      {"clock 12:00:00.00\n", 1, "for recordings"},
      {"5 repeat A\n", 1, "for recordings"},
      {"5 time 12:00:00.00\n", 1, "for recordings"},
      {"5 end\n", 1, "for recordings"},
      {"recording 1\nclock 24:00:00.00\n", 2, "clock HH:MM:SS.CC"},
      {"recording 1\nno-fm please\n", 2, "no-fm"},
      {"recording 1\n5 time 12:60:00.00\n", 2, "12:60:00.00"},
      {"recording 1\n5 time\n", 2, "MS"},
      {"recording 1\n5.1234567 down A\n", 2, "5.1234567"},
      {"recording 1\n5. down A\n", 2, "5."},
      {"recording 1\n5.5 down A\n5.4 up A\n", 3, "before"},
      {"recording 1\n5 end\n6 down A\n", 3, "after the end"},
      {"recording 1\n5 end now\n", 2, "MS"},
      {"recording 1\n5 repeat Break\n", 2, "Break"},
  };
  for (const BadScript& c : cases) {
    try {
      scripted::ParseRecording(c.text);
      ADD_FAILURE() << "no error for: " << c.text;
    } catch (const ScriptError& e) {
      EXPECT_EQ(e.line(), c.line) << c.text;
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
    }
  }
}

}  // namespace
