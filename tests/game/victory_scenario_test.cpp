// Four victories in a row in the whole program, from level 1: the note runs, the
// messages with and without the prize joke, the reveal and each next field's settings.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/state.h"
#include "game/status_bar.h"
#include "platform/graph/bgi_blocks.h"
#include "platform/graph/graph.h"
#include "tests/game/explode_scenario.h"
#include "tests/support/expected_victory.h"
#include "tests/support/outputs.h"
#include "tests/support/palette.h"
#include "tests/support/replay_run.h"
#include "tests/support/test_host.h"

namespace {

using endgame::CellPos;

using test::Rgb;

using endgame::Message;
using endgame::Monster;
using endgame::Note;
using endgame::NoteRun;
using endgame::PrizeJoke;
using endgame::SeeAndEnjoy;
using endgame::TopLevel;
using endgame::Warning;

// What one victory is expected to show, and where its shots are.
struct VictoryPlan {
  test::GameState field;           // as the tank sets out for the exit
  std::vector<Message> messages;   // one per key wait
  std::vector<std::string> shots;  // one per message, taken just before its key
  size_t reveal = 0;               // index of the message shown over the reveal
  int arrival_ms = 0;              // the last move key
  test::GameState next;            // the field laid afterwards
};

// Reads the field, walks the tank to the exit and answers every message of the
// victory with a key, a shot of the screen just before each. Leaves the messages
// empty when the bombs cut the exit off.
VictoryPlan PlanVictory(endgame::Scenario& sc, const std::string& name, bool prize) {
  VictoryPlan p;
  p.field = sc.StateNow();
  EXPECT_EQ(p.field.tank_row, endgame::Rows(p.field)) << "the tank is on the start cell";
  auto walk = endgame::SafeWalk(p.field, {1, 1});
  if (!walk) return p;
  sc.Walk(*walk);
  p.arrival_ms = sc.t - endgame::MoveGap;
  sc.t += 2700;  // both runs of notes, about 2.3 s

  const bool top = p.field.small_cells == 1 && p.field.zone_mode == "Z";
  p.messages.push_back(Monster);
  if (prize) p.messages.insert(p.messages.end(), PrizeJoke.begin(), PrizeJoke.end());
  p.reveal = p.messages.size();
  p.messages.push_back(SeeAndEnjoy);
  if (top)
    p.messages.insert(p.messages.end(), TopLevel.begin(), TopLevel.end());
  else
    p.messages.push_back(Warning);
  for (size_t i = 0; i < p.messages.size(); ++i) {
    p.shots.push_back(std::to_string(sc.t - 100) + ":" + name + "m" + std::to_string(i) + ".png");
    // A run of notes plays before NOTHING and before AND BETTER.
    const bool run_follows = i + 1 < p.messages.size() && (p.messages[i + 1].text == PrizeJoke[1].text ||
                                                           p.messages[i + 1].text == TopLevel[1].text);
    sc.Tap("Space", run_follows ? 3000 : 1000);
  }
  return p;
}

std::string ShotFile(const std::string& shot) { return shot.substr(shot.find(':') + 1); }

class VictoryScenario : public test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    RegisterBGIdriver(EgaVgaDriverBlock.data);
    RegisterBGIfont(SansSerifFontBlock.data);
    InitGraph(GraphDriver, GraphMode, "");
    ASSERT_EQ(GraphResult(), grOk);
  }
  // The status bar as it looks with the message alone on it.
  void ExpectBar(const test::Image& shot, const Message& m, const std::string& where) {
    ClearViewPort();
    ClearStatusBar();
    SetColor(m.color);
    SetTextStyle(m.font, 0, m.size);
    OutTextXY(m.x, m.y, m.text);
    int differ = 0;
    for (int y = StatusBar.y1; y <= StatusBar.y2; ++y)
      for (int x = StatusBar.x1; x <= StatusBar.x2; ++x) differ += shot.At(x, y) != M().screen.Rgb(x, y);
    EXPECT_EQ(differ, 0) << where << " should show \"" << m.text << "\" in color " << m.color;
  }
};

TEST_F(VictoryScenario, FourVictoriesFromLevelOne) {
  endgame::Scenario sc("16:20:08.51");
  sc.Intro('1');
  std::vector<VictoryPlan> plans;
  const struct {
    int small_cells;
    const char* zone;
  } after[4] = {{0, "Z"}, {1, "N"}, {1, "Z"}, {1, "Z"}};

  for (int v = 0; v < 4; ++v) {
    VictoryPlan p = PlanVictory(sc, "v" + std::to_string(v), v == 0);
    if (v > 0) plans.back().next = p.field;
    ASSERT_FALSE(p.messages.empty()) << "no safe way to the exit on field " << v;
    plans.push_back(p);
  }
  plans.back().next = sc.StateNow();

  for (int v = 0; v < 4; ++v) {
    SCOPED_TRACE("victory " + std::to_string(v));
    EXPECT_EQ(plans[v].next.small_cells, after[v].small_cells);
    EXPECT_EQ(plans[v].next.zone_mode, after[v].zone);
    EXPECT_EQ(plans[v].next.skill_letter, "A");
    EXPECT_TRUE(plans[v].next.prize_shown);
    EXPECT_EQ(plans[v].next.tank_row, endgame::Rows(plans[v].next)) << "a fresh field, tank on the start cell";
  }

  std::vector<std::string> args{"--tone-log", "tones.txt"};
  for (const VictoryPlan& p : plans)
    for (const std::string& s : p.shots) args.insert(args.end(), {"--shot", s});
  test::ReplayRun run = sc.Run(args, sc.t);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<test::ToneEvent> tones = test::ReadToneLog(run.Path("tones.txt"));

  for (int v = 0; v < 4; ++v) {
    SCOPED_TRACE("victory " + std::to_string(v));
    const VictoryPlan& p = plans[v];
    std::vector<test::Image> shots;
    for (size_t i = 0; i < p.messages.size(); ++i) {
      shots.push_back(test::ReadPng(run.Path(ShotFile(p.shots[i]))));
      ExpectBar(shots.back(), p.messages[i], p.shots[i]);
    }

    // The reveal, against the field the tank crossed.
    const test::Image& reveal = shots[p.reveal];
    for (int r = 1; r <= endgame::Rows(p.field); ++r)
      for (int c = 1; c <= endgame::Cols(p.field); ++c) {
        const CellPos cell{r, c};
        if (r == 1 && c == 1) continue;  // under the tank
        auto [fx, fy] = endgame::FusePixel(p.field.small_cells, cell);
        if (endgame::IsBomb(p.field, cell)) {
          auto [bx, by] = endgame::BallPixel(p.field.small_cells, cell);
          EXPECT_EQ(reveal.At(bx, by), Rgb(DarkGray)) << "bomb at " << r << "," << c;
          EXPECT_EQ(reveal.At(fx, fy), Rgb(Yellow)) << "bomb at " << r << "," << c;
        } else {
          EXPECT_NE(reveal.At(fx, fy), Rgb(Yellow)) << "no bomb at " << r << "," << c;
        }
      }
    EXPECT_GT(reveal.Count(Rgb(Red)), 0) << "the board's background is red again";

    // The notes after the arrival: rising and falling runs, then the prize or top-level run.
    std::vector<Note> want = NoteRun(-1, 4, true, 10);
    const std::vector<Note> falling = NoteRun(4, -1, false, 20);
    want.insert(want.end(), falling.begin(), falling.end());
    if (v == 0) {
      const std::vector<Note> prize = NoteRun(-1, -3, false, 30);
      want.insert(want.end(), prize.begin(), prize.end());
    }
    if (p.field.small_cells == 1 && p.field.zone_mode == "Z") {
      const std::vector<Note> top = NoteRun(1, -3, false, 30);
      want.insert(want.end(), top.begin(), top.end());
    }
    const double next_walk = v + 1 < 4 ? plans[v + 1].arrival_ms : 1e18;
    std::vector<size_t> ons;
    for (size_t i = 0; i < tones.size(); ++i)
      if (tones[i].on && tones[i].ms > p.arrival_ms && tones[i].ms < next_walk) ons.push_back(i);
    // The last slide's random tones come first; the notes follow them.
    std::optional<size_t> first;
    for (size_t i = 0; i + want.size() <= ons.size() && !first; ++i) {
      bool match = true;
      for (size_t j = 0; j < want.size() && match; ++j) match = tones[ons[i + j]].hz == want[j].hz;
      if (match) first = i;
    }
    ASSERT_TRUE(first) << "the victory's notes were not played in order";
    EXPECT_LT(tones[ons[*first]].ms, p.arrival_ms + 400) << "the notes start when the tank reaches the exit";
    for (size_t j = 0; j < want.size(); ++j) {
      const size_t on = ons[*first + j];
      ASSERT_LT(on + 1, tones.size());
      const double held = tones[on + 1].ms - tones[on].ms;
      EXPECT_GE(held, want[j].ms) << "note " << j;
      EXPECT_LT(held, want[j].ms + 1) << "note " << j;
    }
  }
}

// The intro that follows an explosion clears the mark: the next victory tells the joke again.
TEST_F(VictoryScenario, PrizeJokeReturnsAfterAnExplosion) {
  endgame::Scenario sc("07:03:31.09");
  sc.Intro('2');
  const VictoryPlan first = PlanVictory(sc, "first", true);
  ASSERT_FALSE(first.messages.empty()) << "no safe way to the exit";
  const std::optional<endgame::BombStep> boom = endgame::PlanBombStep(sc.StateNow());
  ASSERT_TRUE(boom) << "no bomb within reach";
  sc.Walk(boom->walk);
  sc.Tap(boom->step.key, 2000);
  sc.Tap("Space", 1000);  // the reveal
  sc.Tap("Space", 1000);  // the game-over screen
  sc.Intro('2');
  const VictoryPlan again = PlanVictory(sc, "again", true);
  ASSERT_FALSE(again.messages.empty()) << "no safe way to the exit after the intro";

  std::vector<std::string> args;
  for (const VictoryPlan* p : {&first, &again})
    for (const std::string& s : p->shots) args.insert(args.end(), {"--shot", s});
  test::ReplayRun run = sc.Run(args, sc.t);
  ASSERT_EQ(run.status, 0) << run.err;
  for (const VictoryPlan* p : {&first, &again})
    for (size_t i = 0; i < p->messages.size(); ++i)
      ExpectBar(test::ReadPng(run.Path(ShotFile(p->shots[i]))), p->messages[i], p->shots[i]);
}

}  // namespace
