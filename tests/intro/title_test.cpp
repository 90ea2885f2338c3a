// The title screen on the first start: its jingle, its colors and the keys that end it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <queue>
#include <string>
#include <utility>
#include <vector>

#include "tests/intro/intro_scenario.h"
#include "tests/support/outputs.h"
#include "tests/support/replay_run.h"

namespace {

using namespace intro_test;

// One cycle of the jingle: frequency and length in ms of each note.
struct Note {
  int hz;
  double ms;
};
const std::vector<Note> FullCycle = {{123, 240}, {131, 240}, {156, 240}, {165, 240}, {185, 240}, {165, 240},
                                     {156, 240}, {131, 240}, {123, 480}, {123, 240}, {131, 240}, {123, 360}};
const std::vector<Note> ShortCycle(FullCycle.begin(), FullCycle.begin() + 9);

// Start of note i (0-based) of the first cycle, counted from the first note.
double NoteStart(size_t i) {
  double t = 0;
  for (size_t k = 0; k < i; ++k) t += FullCycle[k].ms;
  return t;
}

TEST(TitleScreen, JinglePlaysThreeFullCyclesThenAShortOneWithALongerRest) {
  test::ReplayRun run = test::RunReplay({"--until", "19500", "--tone-log", "tones.txt"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<Tone> tones = Tones(test::ReadToneLog(run.Path("tones.txt")));

  struct Cycle {
    const std::vector<Note>* notes;
    double rest_ms;  // silence after its last note
  };
  const Cycle cycles[] = {
      {&FullCycle, 500}, {&FullCycle, 500}, {&FullCycle, 500}, {&ShortCycle, 1500}, {&FullCycle, 500}};
  size_t i = 0;
  for (int c = 0; c < 5; ++c) {
    for (size_t n = 0; n < cycles[c].notes->size(); ++n, ++i) {
      SCOPED_TRACE("cycle " + std::to_string(c) + ", note " + std::to_string(n + 1));
      ASSERT_LT(i, tones.size()) << Describe(tones);
      const Note& want = (*cycles[c].notes)[n];
      EXPECT_EQ(tones[i].hz, want.hz);
      EXPECT_NEAR(tones[i].length_ms, want.ms, 1.0);
      if (i == 0) {
        EXPECT_LT(tones[i].start_ms, 50.0) << "the jingle starts right after start-up";
        continue;
      }
      double gap = tones[i].start_ms - (tones[i - 1].start_ms + tones[i - 1].length_ms);
      double want_gap = n == 0 ? cycles[c - 1].rest_ms : 0;
      EXPECT_NEAR(gap, want_gap, 1.0);
    }
  }
}

// The generator's state at program start is 0 and nothing draws a random number
// before the title; only the first new field seeds it from the clock.
std::vector<uint32_t> TitleColorsFromSeedZero(int n) {
  std::vector<uint32_t> colors;
  uint32_t seed = 0;
  for (int i = 0; i < n; ++i) {
    seed = seed * 134775813u + 1u;
    colors.push_back(Rgb(LightBlue + static_cast<int>((uint64_t{seed} * 6) >> 32)));
  }
  return colors;
}

TEST(TitleScreen, ColorsOfTheFirstTitleAreTheSameWhateverTheTimeOfDay) {
  // One shot in the middle of each note of the first cycle and one in the rest after
  // it: the title flashes once before every note and once more before the rest.
  std::vector<double> shot_ms;
  for (size_t i = 0; i < FullCycle.size(); ++i) shot_ms.push_back(NoteStart(i) + FullCycle[i].ms / 2);
  shot_ms.push_back(NoteStart(FullCycle.size()) + 250);
  const std::vector<uint32_t> want = TitleColorsFromSeedZero(static_cast<int>(shot_ms.size()));

  for (const char* clock : {"00:00:00.00", "13:45:12.34"}) {
    SCOPED_TRACE(std::string("clock ") + clock);
    std::vector<std::string> args = {"--clock", clock, "--until", "3600"};
    for (size_t i = 0; i < shot_ms.size(); ++i) {
      args.push_back("--shot");
      args.push_back(std::to_string(std::lround(shot_ms[i])) + ":t" + std::to_string(i) + ".png");
    }
    test::ReplayRun run = test::RunReplay(args);
    ASSERT_EQ(run.status, 0) << run.err;
    for (size_t i = 0; i < shot_ms.size(); ++i) {
      SCOPED_TRACE("flash " + std::to_string(i + 1));
      test::Image shot = test::ReadPng(run.Path("t" + std::to_string(i) + ".png"));
      ASSERT_EQ(Background(shot), Rgb(Blue));
      // The band of the big title holds nothing but the title's strokes.
      int band = 640 * (300 - 190 + 1);
      int strokes = band - shot.Count(Rgb(Blue), 0, 190, 639, 300);
      EXPECT_GT(strokes, 1000);
      EXPECT_EQ(shot.Count(want[i], 0, 190, 639, 300), strokes);
    }
  }
}

// Whether a key ends the title, and after how many notes. The credits clear the
// screen to black, so the background tells which screen is up.
TEST(TitleScreen, EndsOnlyWhenAKeyIsWaitingAfterANoteOrTheRest) {
  struct Case {
    const char* name;
    const char* keys;
    int notes;      // notes played in the whole run; 0: the title goes on
    double end_ms;  // when the credits replace it, give or take the time of the calls
  };
  const double fourth_cycle_end = 3 * (NoteStart(12) + 500) + NoteStart(9) + 1500;
  const Case cases[] = {
      {"key waiting before the first cycle", "0 tap Space\n", 0, 0},
      {"Shift alone puts nothing in the buffer", "100 tap LShift\n", 0, 0},
      {"key during the first note", "100 tap Space\n", 1, 240},
      {"key during the ninth note", "2000 tap Space\n", 9, NoteStart(9)},
      {"key during the long rest of the fourth cycle", "14000 tap Space\n", 45, fourth_cycle_end},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double until = c.notes == 0 ? 4200 : c.end_ms + 1500;
    std::vector<std::string> args = {"--until", std::to_string(std::lround(until)), "--tone-log", "tones.txt"};
    double before = c.notes == 0 ? 3300 : c.end_ms - 100;
    double after = c.notes == 0 ? 4000 : c.end_ms + 150;
    args.insert(args.end(), {"--shot", std::to_string(std::lround(before)) + ":before.png", "--shot",
                             std::to_string(std::lround(after)) + ":after.png"});
    test::ReplayRun run = test::RunReplay(args, c.keys);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<Tone> tones = Tones(test::ReadToneLog(run.Path("tones.txt")));
    if (c.notes == 0) {
      EXPECT_GE(tones.size(), 13u) << Describe(tones);
      EXPECT_EQ(Background(test::ReadPng(run.Path("after.png"))), Rgb(Blue));
    } else {
      EXPECT_EQ(tones.size(), static_cast<size_t>(c.notes)) << Describe(tones);
      EXPECT_EQ(Background(test::ReadPng(run.Path("before.png"))), Rgb(Blue));
      EXPECT_EQ(Background(test::ReadPng(run.Path("after.png"))), Rgb(Black));
    }
  }
}

// The arrow taps that lead the tank from the start cell of the large board, over
// bomb-free cells and around the exit, onto a bomb.
std::vector<std::string> PathOntoABomb(const test::GameState& s) {
  using RowCol = std::pair<int, int>;
  const struct {
    int dr, dc;
    const char* key;
  } steps[] = {{-1, 0, "Up"}, {1, 0, "Down"}, {0, -1, "Left"}, {0, 1, "Right"}};
  std::map<RowCol, std::pair<RowCol, const char*>> came_from;
  std::queue<RowCol> open;
  open.push({7, 10});
  came_from[{7, 10}] = {{0, 0}, nullptr};
  while (!open.empty()) {
    auto [r, c] = open.front();
    open.pop();
    for (const auto& st : steps) {
      RowCol next{r + st.dr, c + st.dc};
      if (next.first < 1 || next.first > 7 || next.second < 1 || next.second > 10) continue;
      if (s.minefield[next.first][next.second] == 2) {
        std::vector<std::string> keys = {st.key};
        for (RowCol at{r, c}; came_from[at].second != nullptr; at = came_from[at].first)
          keys.insert(keys.begin(), came_from[at].second);
        return keys;
      }
      if (next == RowCol{1, 1} || came_from.count(next) != 0) continue;
      came_from[next] = {{r, c}, st.key};
      open.push(next);
    }
  }
  return {};
}

// The title after an explosion starts from its first cycle again, although the first
// title ended in its third cycle; the key that closed the game-over screen is
// discarded and does not end it.
TEST(TitleScreen, StartsAgainFromItsFirstCycleAfterAnExplosion) {
  const std::string to_first_field = "8000 tap Space\n8500 tap Space\n9000 tap Enter\n9500 tap Space\n";
  test::ReplayRun field =
      test::RunReplay({"--clock", "10:00:00.00", "--until", "10500", "--state", "10400:s.json"}, to_first_field);
  ASSERT_EQ(field.status, 0) << field.err;
  std::vector<std::string> path = PathOntoABomb(test::ReadState(field.Path("s.json")));
  ASSERT_FALSE(path.empty()) << "no bomb reachable on this field";

  std::string keys = to_first_field;
  int t = 11000;
  for (const std::string& key : path) {
    keys += std::to_string(t) + " tap " + key + "\n";
    t += 500;
  }
  // One key ends the reveal of the bombs, a second one the game-over screen.
  const int title_ms = t + 7000;
  keys += std::to_string(t + 6000) + " tap Space\n" + std::to_string(title_ms) + " tap Space\n";
  test::ReplayRun run = test::RunReplay(
      {"--clock", "10:00:00.00", "--until", std::to_string(title_ms + 17000), "--tone-log", "tones.txt"}, keys);
  ASSERT_EQ(run.status, 0) << run.err;

  std::vector<Tone> tones = Tones(test::ReadToneLog(run.Path("tones.txt")), title_ms - 1);
  ASSERT_FALSE(tones.empty());
  EXPECT_NEAR(tones[0].start_ms, title_ms, 50.0);
  size_t notes_before_long_rest = 0;
  for (size_t i = 1; i < tones.size(); ++i) {
    if (tones[i].start_ms - (tones[i - 1].start_ms + tones[i - 1].length_ms) > 1000) {
      notes_before_long_rest = i;
      break;
    }
  }
  EXPECT_EQ(notes_before_long_rest, 3 * FullCycle.size() + ShortCycle.size()) << Describe(tones);
}

}  // namespace
