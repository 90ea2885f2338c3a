/*
 * Runs zemk-replay with chosen arguments and key scripts and checks the exit status, the error
 * line, the closing line and the contents of the files it writes. RunReplay starts the program as
 * a process of its own, while RunReplayInProcess runs it inside the test; both return a ReplayRun,
 * and one test requires their results to be the same byte for byte. Outputs with relative names
 * land in the run's own folder and are read back through run.Path. Most checks of contents come
 * after an assertion on the status, so a failed run reports its error text and not a missing file.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/outputs.h"
#include "tests/support/replay_inprocess.h"
#include "tests/support/replay_run.h"

namespace {

using test::ReplayRun;

// The prefix test has to come first: it proves the text is not empty, and back() on an empty
// string is undefined. One line alone would not show that the line was ended, hence the last test.
bool OneErrorLine(const ReplayRun& run) {
  return run.err.rfind("zemk-replay: ", 0) == 0 && test::SplitLines(run.err).size() == 1 && run.err.back() == '\n';
}

// mentions is a piece of text the error line must contain, in most cases the argument at fault, so
// that the user can tell which one was refused.
struct BadArguments {
  std::vector<std::string> args;
  const char* mentions;
};

TEST(ReplayArguments, BadArgumentsGiveStatus2OneLineAndNoFiles) {
  // Some values sit right at a limit. 44739243 ms of sound is 2,147,483,664 samples or
  // 4,294,967,328 bytes, just past 2^32, and the message names 44739242 as the longest.
  // 18446744073709551 ms still fits 64 bits, but its count of nanoseconds does not. A run without
  // a script ends at 5000 ms, so a state at 5001 is one millisecond too late.
  const BadArguments cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"extra"}, "extra"},
      {{"--until"}, "--until"},
      {{"--until", "soon"}, "soon"},
      {{"--until", "-5"}, "-5"},
      {{"--clock", "25:00:00.00"}, "25:00:00.00"},
      {{"--clock", "1:2:3"}, "1:2:3"},
      {{"--clock", "12:00:00"}, "12:00:00"},
      {{"--corrupt", "Nope"}, "Nope"},
      {{"--corrupt"}, "--corrupt"},
      {{"--shot", "100"}, "100"},
      {{"--shot", "x:a.png"}, "x:a.png"},
      {{"--shot", "100:"}, "100:"},
      {{"--shot", ":a.png"}, ":a.png"},
      {{"--state", "1e3:s.json"}, "1e3"},
      {{"--shot", "18446744073709551:a.png"}, "18446744073709551"},
      {{"--until", "18446744073709551"}, "18446744073709551"},
      {{"--wav", ""}, "--wav"},
      {{"--keys", "missing.txt"}, "missing.txt"},
      {{"--shot", "100:a.png", "--shot", "200:nodir/b.png"}, "nodir/b.png"},
      {{"--state", "100:nodir/s.json", "--shot", "100:a.png"}, "nodir/s.json"},
      {{"--wav", "nodir/x.wav", "--opl-log", "o.txt"}, "nodir/x.wav"},
      {{"--opl-log", "."}, "."},
      {{"--tone-log", "nodir/t.txt"}, "nodir/t.txt"},
      // More sound than RIFF's 32-bit sizes hold, and far more, where the sample count would wrap.
      {{"--until", "44739243", "--wav", "x.wav"}, "44739242"},
      {{"--until", "384307200", "--wav", "x.wav"}, "WAV"},
      // A capture the run never reaches.
      {{"--until", "100", "--shot", "10000:late.png"}, "10000:late.png"},
      {{"--state", "5001:late.json"}, "5001:late.json"},
      {{"--shot", "100:a.png", "--shot", "200:a.png"}, "would write the same file"},
  };
  for (const BadArguments& c : cases) {
    std::string shown;
    // Quotes the arguments so that an empty one, as in --wav '', is visible in a failure message.
    for (const std::string& a : c.args) shown += " '" + a + "'";
    ReplayRun run = test::RunReplay(c.args);
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_TRUE(OneErrorLine(run)) << shown << ": " << run.err;
    EXPECT_NE(run.err.find(c.mentions), std::string::npos) << shown << ": " << run.err;
    EXPECT_EQ(run.out, "") << shown;
    // The message is built only when the check fails, that is when the list has an entry, so
    // front() is not called on an empty list.
    EXPECT_TRUE(run.Files().empty()) << shown << ": left " << run.Files().front();
  }
}

TEST(ReplayArguments, HelpPrintsTheUsageAndRunsNothing) {
  ReplayRun run = test::RunReplay({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.out, testing::StartsWith("usage: zemk-replay "));
  EXPECT_EQ(run.err, "");
  EXPECT_THAT(run.out, testing::Not(testing::HasSubstr(" at ")));  // no run, so no exit line
}

TEST(ReplayArguments, MalformedOrUnreadableScriptGivesStatus2) {
  ReplayRun run = test::RunReplay({"--shot", "0:a.png"}, "0 tap A\n\n10 hold B\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(OneErrorLine(run)) << run.err;
  EXPECT_NE(run.err.find("line 3"), std::string::npos) << run.err;
  EXPECT_EQ(run.Files(), std::vector<std::string>{"keys.txt"});

  // Here the script comes from standard input and no keys.txt is made. Each line is well formed,
  // but 50 comes after 100, and times may not go backwards.
  run = test::RunReplay({"--keys", "-"}, {}, "100 tap A\n50 tap B\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(OneErrorLine(run)) << run.err;
  EXPECT_NE(run.err.find("line 2"), std::string::npos) << run.err;

  // A directory exists and has a name that can be opened, so the failure has to be noticed when it
  // is read as a script.
  run = test::RunReplay({"--keys", "."});
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(OneErrorLine(run)) << run.err;
}

TEST(ReplayRun, DamagedBlockEndsWithItsLineThenTheExitLine) {
  ReplayRun run = test::RunReplay({"--corrupt", "Gothic"});
  // The status tells whether the replay worked, not how the replayed program ended: that program's
  // own exit code, 1, appears in the last line.
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> lines = run.Lines();
  ASSERT_EQ(lines.size(), 2u) << run.out;
  EXPECT_EQ(lines[0].rfind("Gothic: ", 0), 0u) << lines[0];
  EXPECT_THAT(lines[1], testing::MatchesRegex("exit 1 at [0-9]+")) << lines[1];
}

TEST(ReplayRun, LastLineTellsHowTheRunEnded) {
  ReplayRun run = test::RunReplay({"--until", "1234"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.LastLine(), "stopped at 1234");
  EXPECT_EQ(run.err, "");

  run = test::RunReplay({});
  EXPECT_EQ(run.LastLine(), "stopped at 5000");  // no script: 5000 ms

  run = test::RunReplay({}, "# only\n300 tap LShift\n");
  // The comment line adds no event. The tap at 300 ms is released 50 ms later, and 5000 ms more
  // gives 5350.
  EXPECT_EQ(run.LastLine(), "stopped at 5350");  // 5000 ms after the tap's release

  run = test::RunReplay({"--keys", "-"}, {}, "20 tap Break\n");
  // Break ends the replayed program early, so the line reports an exit and not a stop. The pattern
  // leaves the time open, as it depends on when the program notices the key.
  EXPECT_THAT(run.LastLine(), testing::MatchesRegex("exit 255 at [0-9]+")) << run.out;
}

TEST(ReplayRun, ShotsAreFullScreensOfStandardColors) {
  ReplayRun run =
      test::RunReplay({"--until", "300", "--shot", "0:start.png", "--shot", "100:a.png", "--shot", "100:b.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  test::Image start = test::ReadPng(run.Path("start.png"));
  test::Image a = test::ReadPng(run.Path("a.png"));
  ASSERT_EQ(a.width, 640);
  ASSERT_EQ(a.height, 480);
  EXPECT_EQ(start.Count(0x000000), 640 * 480);  // nothing is drawn before the program starts
  // Two shots asked for at the same moment must be equal, so taking one must not advance or alter
  // the run.
  EXPECT_EQ(test::ReadFile(run.Path("a.png")), test::ReadFile(run.Path("b.png")));
  const uint32_t palette[] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                              0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  int standard = 0;
  for (uint32_t c : palette) standard += a.Count(c);
  // The sixteen colors are distinct, so no pixel is counted twice. A sum of 307,200 therefore
  // means that no pixel has any other color.
  EXPECT_EQ(standard, 640 * 480);

  // After the program has ended: its last screen.
  run = test::RunReplay({"--shot", "3000:late.png"}, "20 tap Break\n");
  ASSERT_THAT(run.LastLine(), testing::StartsWith("exit 255 at ")) << run.out;
  EXPECT_EQ(test::ReadPng(run.Path("late.png")).width, 640);
}

TEST(ReplayRun, StateDumpHasEveryKeyAndStartsAtZero) {
  ReplayRun run = test::RunReplayInProcess({"--until", "50", "--state", "0:zero.json", "--state", "50:end.json"});
  ASSERT_EQ(run.status, 0) << run.err;
  // At 0 ms the replayed program has not begun, so numbers are 0, letters are empty strings and
  // flags are false.
  test::GameState zero = test::ReadState(run.Path("zero.json"));
  EXPECT_EQ(zero.Bombs(), 0);
  EXPECT_EQ(zero.tank_x, 0);
  EXPECT_EQ(zero.zone_mode, "");
  EXPECT_EQ(zero.skill_letter, "");
  EXPECT_FALSE(zero.prize_shown);
  EXPECT_EQ(zero.random_seed, 0u);
  std::string text = test::ReadFile(run.Path("end.json"));
  // Searches the raw text, so the spelling of the names is fixed too. Some entries include the
  // start of the value: Minefield has to be an array of arrays, and ZoneMode and SkillLetter have
  // to be strings.
  for (const char* key : {"\"Minefield\":[[", "\"TankRow\":", "\"TankCol\":", "\"TankX\":", "\"TankY\":",
                          "\"SmallCells\":", "\"ZoneMode\":\"", "\"SkillLetter\":\"", "\"PrizeShown\":",
                          "\"BombsNear\":", "\"PrevBombsNear\":", "\"FmPresent\":", "\"RandomSeed\":"})
    EXPECT_NE(text.find(key), std::string::npos) << key;
  test::ReadState(run.Path("end.json"));  // parses
}

TEST(ReplayRun, LogsAndSoundHaveTheirFormats) {
  ReplayRun run = test::RunReplayInProcess(
      {"--until", "1500", "--opl-log", "opl.txt", "--tone-log", "tones.txt", "--wav", "run.wav"});
  ASSERT_EQ(run.status, 0) << run.err;
  // A line is a time with three decimals, then a register and a value as two uppercase hex digits
  // each.
  for (const std::string& line : test::SplitLines(test::ReadFile(run.Path("opl.txt"))))
    EXPECT_THAT(line, testing::MatchesRegex("[0-9]+\\.[0-9]{3} [0-9A-F]{2} [0-9A-F]{2}")) << line;
  for (const std::string& line : test::SplitLines(test::ReadFile(run.Path("tones.txt"))))
    EXPECT_THAT(line, testing::MatchesRegex("[0-9]+\\.[0-9]{3} (on [0-9]+|off)")) << line;
  test::Wav wav = test::ReadWav(run.Path("run.wav"));
  EXPECT_EQ(wav.rate, 48000);
  EXPECT_EQ(wav.channels, 1);
  EXPECT_EQ(wav.bits, 16);
  // 1500 ms at 48000 samples a second is 72,000 samples. The margin of 2 allows for rounding at
  // the end.
  EXPECT_NEAR(static_cast<double>(wav.samples.size()), 1.5 * 48000, 2);

  run = test::RunReplayInProcess({"--no-fm", "--until", "500", "--opl-log", "opl.txt"});
  EXPECT_EQ(test::ReadFile(run.Path("opl.txt")), "");  // nothing answers the ports
}

// The times matter to the tests that use this script: Left is held from 4500 to 5200 ms, and the
// captures at 3500, 4700 and 6900 ms fall between key events. Moving a line can move a capture to
// another screen.
const char* const Scenario =
    "# through the intro screens and onto a field\n"
    "200 tap Enter\n"
    "1500 tap Enter\n"
    "2600 tap Space\n"
    "3000 down 2\n"
    "3400 up 2\n"
    "3600 tap Enter\n"
    "4500 down Left\n"
    "5200 up Left\n"
    "5600 tap Esc\n";

// The fixed --clock and --until keep the host's time and the default length out of the comparison.
// Without --until the run would go on for 5000 ms after the last release.
const std::vector<std::string> AllOutputs = {"--until",    "7000",        "--clock",    "12:34:56.78", "--shot",
                                             "3500:a.png", "--shot",      "6900:b.png", "--state",     "3500:a.json",
                                             "--state",    "6900:b.json", "--wav",      "run.wav",     "--opl-log",
                                             "opl.txt",    "--tone-log",  "tones.txt"};
// Has to list the same files as AllOutputs: the test compares the files named here and also
// expects the folder to hold nothing else but the script.
const char* const OutputFiles[] = {"a.png", "b.png", "a.json", "b.json", "run.wav", "opl.txt", "tones.txt"};

TEST(ReplayRun, SameArgumentsGiveByteIdenticalOutputs) {
  ReplayRun first = test::RunReplay(AllOutputs, Scenario);
  ReplayRun second = test::RunReplay(AllOutputs, Scenario);
  // The third run ties the two ways of running together, so what the in-process tests find holds
  // for the real program as well.
  ReplayRun in_process = test::RunReplayInProcess(AllOutputs, Scenario);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, second.out);
  EXPECT_EQ(first.out, in_process.out);
  for (const char* name : OutputFiles) {
    std::string bytes = test::ReadFile(first.Path(name));
    EXPECT_EQ(bytes, test::ReadFile(second.Path(name))) << name;
    EXPECT_EQ(bytes, test::ReadFile(in_process.Path(name))) << name;
  }
  // Only the outputs and the script: no temporary file is left.
  std::vector<std::string> expected(std::begin(OutputFiles), std::end(OutputFiles));
  // The script is in the folder too, and the list is then sorted because the comparison with
  // Files() depends on order.
  expected.push_back("keys.txt");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(first.Files(), expected);
}

TEST(ReplayRun, SkippingIdlePollsKeepsResultsIdentical) {
  // Up to the slide that the held Left key starts in the play loop.
  const std::vector<std::string> args = {"--until",     "4800",      "--shot",  "4700:a.png", "--state",
                                         "4700:a.json", "--opl-log", "opl.txt", "--tone-log", "tones.txt"};
  // The last argument is the one difference between the two runs. The captures at 4700 ms are
  // taken 200 ms into the hold of Left, and the run stops at 4800, before its release at 5200.
  ReplayRun skipping = test::RunReplayInProcess(args, Scenario, {}, true);
  ReplayRun polling = test::RunReplayInProcess(args, Scenario, {}, false);
  ASSERT_EQ(skipping.status, 0) << skipping.err;
  EXPECT_EQ(skipping.out, polling.out);
  for (const char* name : {"a.png", "a.json", "opl.txt", "tones.txt"})
    EXPECT_EQ(test::ReadFile(skipping.Path(name)), test::ReadFile(polling.Path(name))) << name;
}

TEST(ReplayRun, OutputsReplaceExistingFiles) {
  // /dev/null is a device and not a folder, so no file can be made below it, whoever runs the
  // test.
  ReplayRun run = test::RunReplayInProcess({"--until", "10", "--opl-log", "/dev/null/x"});
  EXPECT_EQ(run.status, 2);
  run = test::RunReplayInProcess({"--until", "10", "--tone-log", "t.txt"});
  ASSERT_EQ(run.status, 0);
  // The old text is longer than the new log, so writing over it without cutting the file would
  // leave a tail behind.
  std::ofstream(run.Path("t.txt")) << "old contents that are longer than the new\n";
  // The second run has a folder of its own, so it needs the full path to reach the first run's
  // file. run is kept for the same reason: its path is read again at the end.
  std::vector<std::string> args = {"--until", "10", "--tone-log", run.Path("t.txt").string()};
  ReplayRun again = test::RunReplayInProcess(args);
  ASSERT_EQ(again.status, 0);
  EXPECT_EQ(test::ReadFile(run.Path("t.txt")).find("old"), std::string::npos);
}

}  // namespace
