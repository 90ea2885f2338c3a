// The skill selection and its taunt, reached by ending the title after its first
// note (Space at 100 ms) and the credits at 400 ms.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "tests/intro/intro_scenario.h"
#include "tests/support/outputs.h"
#include "tests/support/replay_run.h"

namespace {

using namespace intro_test;

// Runs the whole program once per case, or once for three looks at the face, on a script of timed
// key events, then checks the tone log, the saved state and the screenshots it leaves behind. Two
// tests put this prefix before their own keys, so those keys must come after 400 ms. The held-key
// test spells out its full script instead, because there the key that ends the credits is the one
// under test. Run status and list sizes are asserted before results are indexed.
constexpr const char* ToSkillScreen = "100 tap Space\n400 tap Space\n";
// Used as the cut-off for the tone log, so the title's note, which starts before 100 ms, is not
// counted as a beep.
constexpr double SkillScreenMs = 400;

struct Beep {
  int hz;
  double ms;
};

// Top left pixel of the yellow text; the shadow's place is derived from it.
struct Taunt {
  int x, y;
  int length;  // characters, 16 pixels each
};

// Any letter other than A, B or C gets the place of level D's taunt.
Taunt TauntOf(const std::string& letter) {
  if (letter == "A") return {104, 220, 27};
  if (letter == "B") return {100, 220, 24};
  if (letter == "C") return {140, 230, 21};
  return {30, 240, 37};
}

TEST(SkillSelection, KeysChooseTheLevelAndItsBeeps) {
  struct Case {
    const char* name;
    const char* keys;  // after the title and the credits
    // Must match the Enter in keys: the end of the run and the closing beep's expected start are
    // both computed from it.
    double enter_ms;   // the Enter that confirms
    // In playing order, ending with the 500 Hz, 200 ms beep of Enter. Level 3's own beep is also
    // 500 Hz, so only its 30 ms length tells them apart.
    std::vector<Beep> beeps;
    std::string letter, zone;
    int small_cells;
  };
  // clang-format off
  const Case cases[] = {
      {"Enter at once", "1000 tap Enter\n", 1000, {{500, 200}}, "A", "N", 0},
      {"the level already shown", "1000 tap 1\n1500 tap Enter\n", 1500, {{500, 200}}, "A", "N", 0},
      {"level 2", "1000 tap 2\n1500 tap Enter\n", 1500, {{1000, 30}, {500, 200}}, "B", "Z", 0},
      {"level 3", "1000 tap 3\n1500 tap Enter\n", 1500, {{500, 30}, {500, 200}}, "C", "N", 1},
      {"level 4", "1000 tap 4\n1500 tap Enter\n", 1500, {{250, 60}, {500, 200}}, "D", "Z", 1},
      {"4 then 1", "1000 tap 4\n1500 tap 1\n2000 tap Enter\n", 2000,
       {{250, 60}, {2000, 30}, {500, 200}}, "A", "N", 0},
      {"a held digit repeats without beeping again", "1000 down 3\n2500 up 3\n3000 tap Enter\n", 3000,
       {{500, 30}, {500, 200}}, "C", "N", 1},
      {"other keys and releases change nothing",
       "1000 tap 2\n1200 tap Esc\n1300 tap A\n1400 tap KP1\n1500 tap F1\n1600 tap 5\n1700 tap 0\n"
       "1800 tap Space\n1900 tap Up\n2000 down LShift\n2100 up LShift\n2500 tap Enter\n",
       2500, {{1000, 30}, {500, 200}}, "B", "Z", 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // State and screenshot are taken 100 ms before the run stops: with Enter at 1500 the run ends
    // at 4500 and both are taken at 4400.
    double end = c.enter_ms + 3000;
    test::ReplayRun run = test::RunReplay({"--until", std::to_string(static_cast<int>(end)), "--tone-log", "tones.txt",
                                           "--state", std::to_string(static_cast<int>(end - 100)) + ":s.json", "--shot",
                                           std::to_string(static_cast<int>(end - 100)) + ":taunt.png"},
                                          std::string(ToSkillScreen) + c.keys);
    ASSERT_EQ(run.status, 0) << run.err;

    std::vector<Tone> tones = Tones(test::ReadToneLog(run.Path("tones.txt")), SkillScreenMs);
    // Catches extra beeps as well as missing ones, and keeps the indexing below in range.
    ASSERT_EQ(tones.size(), c.beeps.size()) << Describe(tones);
    for (size_t i = 0; i < tones.size(); ++i) {
      EXPECT_EQ(tones[i].hz, c.beeps[i].hz) << "beep " << i;
      // A tone with no "off" after it has length -1 and fails here.
      EXPECT_NEAR(tones[i].length_ms, c.beeps[i].ms, 1.0) << "beep " << i;
    }
    EXPECT_NEAR(tones.back().start_ms, c.enter_ms, 2.0) << "the closing beep follows Enter";

    test::GameState s = test::ReadState(run.Path("s.json"));
    EXPECT_EQ(s.skill_letter, c.letter);
    EXPECT_EQ(s.zone_mode, c.zone);
    EXPECT_EQ(s.small_cells, c.small_cells);

    // The taunt of the level is still up three seconds after the Enter that confirmed it:
    // yellow text with its light-red shadow two pixels right of and below it.
    test::Image shot = test::ReadPng(run.Path("taunt.png"));
    // The selection screen is red here, so blue shows that it has been replaced.
    ASSERT_EQ(Background(shot), Rgb(Blue));
    Taunt t = TauntOf(c.letter);
    // Last pixel column of the text: for A, 104 + 16 * 27 - 1 = 535.
    int right = t.x + 16 * t.length - 1;
    EXPECT_GT(shot.Count(Rgb(Yellow), t.x, t.y, right, t.y + 15), 100);
    // Equal counts mean no yellow lies outside the text's rectangle, so the selection's yellow
    // face must be gone too.
    EXPECT_EQ(shot.Count(Rgb(Yellow)), shot.Count(Rgb(Yellow), t.x, t.y, right, t.y + 15));
    EXPECT_GT(shot.Count(Rgb(LightRed)), 0);
    // The same test for the shadow, with the rectangle moved by two pixels both ways.
    EXPECT_EQ(shot.Count(Rgb(LightRed)), shot.Count(Rgb(LightRed), t.x + 2, t.y + 2, right + 2, t.y + 17));
  }
}

// The data port holds the last key event: a key still down when the credits end
// acts on the selection at once.
TEST(SkillSelection, KeyHeldFromTheCreditsActsAtOnce) {
  struct Case {
    const char* name;
    const char* keys;
    std::vector<Beep> beeps;  // the first one at 400 ms, when the credits end
    std::string letter;
  };
  // The key pressed at 400 ms both ends the credits and acts on the selection. Enter thus confirms
  // level A with no digit pressed.
  const Case cases[] = {
      {"digit 3", "100 tap Space\n400 down 3\n600 up 3\n1000 tap Enter\n", {{500, 30}, {500, 200}}, "C"},
      {"Enter", "100 tap Space\n400 down Enter\n600 up Enter\n", {{500, 200}}, "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ReplayRun run =
        test::RunReplay({"--until", "3000", "--tone-log", "tones.txt", "--state", "2500:s.json"}, c.keys);
    ASSERT_EQ(run.status, 0) << run.err;
    // The first beep is due at 400 ms give or take 2, so the cut-off is moved to 350 to keep one
    // that starts slightly early.
    std::vector<Tone> tones = Tones(test::ReadToneLog(run.Path("tones.txt")), SkillScreenMs - 50);
    ASSERT_EQ(tones.size(), c.beeps.size()) << Describe(tones);
    EXPECT_NEAR(tones[0].start_ms, 400, 2.0);
    for (size_t i = 0; i < tones.size(); ++i) {
      EXPECT_EQ(tones[i].hz, c.beeps[i].hz) << "beep " << i;
      EXPECT_NEAR(tones[i].length_ms, c.beeps[i].ms, 1.0) << "beep " << i;
    }
    EXPECT_EQ(test::ReadState(run.Path("s.json")).skill_letter, c.letter);
  }
}

TEST(SkillSelection, FaceFollowsTheLevelShown) {
  struct Look {
    int at_ms;
    const char* level;
    uint32_t eyes, mouth;
  };
  // The shots fall before the 4 at 1000 ms, between it and the 1 at 1500, and after that. The last
  // look repeats the first one's colors, which shows that the face changes back.
  const Look looks[] = {{900, "1", Rgb(LightBlue), Rgb(LightRed)},
                        {1300, "4", Rgb(LightRed), Rgb(White)},
                        {1800, "1 after 4", Rgb(LightBlue), Rgb(LightRed)}};
  std::vector<std::string> args = {"--until", "2000"};
  // The index in the file name ties each shot to its row when the files are read back.
  for (size_t i = 0; i < std::size(looks); ++i)
    args.insert(args.end(), {"--shot", std::to_string(looks[i].at_ms) + ":f" + std::to_string(i) + ".png"});
  test::ReplayRun run = test::RunReplay(args, std::string(ToSkillScreen) + "1000 tap 4\n1500 tap 1\n");
  ASSERT_EQ(run.status, 0) << run.err;
  for (size_t i = 0; i < std::size(looks); ++i) {
    SCOPED_TRACE(std::string("level ") + looks[i].level);
    test::Image shot = test::ReadPng(run.Path("f" + std::to_string(i) + ".png"));
    EXPECT_EQ(shot.At(320, 200), Rgb(Yellow));
    // The two eye points lie 25 pixels either side of the middle column, 320.
    EXPECT_EQ(shot.At(295, 220), looks[i].eyes);
    EXPECT_EQ(shot.At(345, 220), looks[i].eyes);
    EXPECT_EQ(shot.At(320, 262), looks[i].mouth);
    // No Enter is sent, so the selection's red background must still be up in all three shots.
    EXPECT_EQ(Background(shot), Rgb(Red));
  }
}

}  // namespace
