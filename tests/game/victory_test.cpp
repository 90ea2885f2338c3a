// The victory on the exit cell, run in-process: the runs of notes, the messages and
// their key waits, the prize joke once per intro, the reveal and the next level.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "game/state.h"
#include "game/status_bar.h"
#include "game/victory.h"
#include "platform/graph/graph.h"
#include "platform/pc/pc.h"
#include "tests/game/explode_key_host.h"
#include "tests/support/expected_victory.h"

namespace {

using endgame::BombCentre;

using endgame::Message;
using endgame::Monster;
using endgame::Note;
using endgame::NoteRun;
using endgame::PrizeJoke;
using endgame::SeeAndEnjoy;
using endgame::TopLevel;
using endgame::Warning;

// A host that can also press a key while a run of notes plays.
class RunKeyHost : public endgame::KeyWaitHost {
 public:
  // The tone number, counted from 1, at which Space is pressed. The count is raised before it is
  // compared, so the default 0 matches no tone and no key is pressed.
  size_t press_at_tone = 0;
  void ToneOn(uint16_t hz) override {
    // The base class handles the tone first, so the key arrives while that note is already
    // sounding.
    KeyWaitHost::ToneOn(hz);
    if (++tones_on_ == press_at_tone) PressSpace();
  }

 private:
  size_t tones_on_ = 0;
};

// One victory: the settings it starts from and those it must leave. The skill letter has no "next"
// twin because it must come out unchanged.
struct LevelCase {
  const char* name;
  uint8_t small_cells;
  char zone;
  char skill;
  bool prize_shown;
  uint8_t next_small_cells;
  char next_zone;
  friend void PrintTo(const LevelCase& k, std::ostream* os) { *os << k.name; }
};

// The rows step through the levels in order, and the top level leads back to itself. Both
// top-level rows are needed because the prize joke depends on prize_shown, not on the level.
const LevelCase Levels[] = {
    {"LargeRowZoneFirstVictory", 0, 'N', 'A', false, 0, 'Z'},
    {"LargeSquareZoneAgain", 0, 'Z', 'B', true, 1, 'N'},
    {"SmallRowZoneAgain", 1, 'N', 'C', true, 1, 'Z'},
    {"TopLevelFirstVictory", 1, 'Z', 'A', false, 1, 'Z'},
    {"TopLevelAgain", 1, 'Z', 'D', true, 1, 'Z'},
};

// Row and column pairs counted from 1, within 7 by 10 here and 14 by 20 below. Neither list uses
// 1,1, where SetUp puts the tank.
const std::vector<std::pair<int, int>> LargeBombs = {{1, 4}, {2, 1}, {3, 10}, {5, 5}, {7, 2}, {7, 9}};
const std::vector<std::pair<int, int>> SmallBombs = {{1, 3}, {2, 1}, {4, 20}, {8, 8}, {14, 1}, {14, 19}};

// Sets the game's globals as if the tank had just reached the exit, so each test can call
// Victory() directly and then read what the host recorded at each key wait.
class VictoryTest : public endgame::EndOfGameTest<RunKeyHost>, public ::testing::WithParamInterface<LevelCase> {
 protected:
  void SetUp() override {
    EndOfGameTest::SetUp();
    const LevelCase& k = GetParam();
    SmallCells = k.small_cells;
    ZoneMode = k.zone;
    SkillLetter = k.skill;
    PrizeShown = k.prize_shown;
    TankRow = TankCol = 1;
    for (auto [r, c] : Bombs()) Cell(r, c) = CellBomb;
    RandomSeed = 0xC0FFEEu;
  }
  const std::vector<std::pair<int, int>>& Bombs() const {
    return GetParam().small_cells == 0 ? LargeBombs : SmallBombs;
  }
  bool Top() const { return GetParam().small_cells == 1 && GetParam().zone == 'Z'; }
  // One message per key wait, in order. A first victory on the top level gives 1 + 5 + 1 + 2 = 9,
  // a repeated one below it 1 + 1 + 1 = 3.
  std::vector<Message> Expected() const {
    std::vector<Message> m{Monster};
    if (!GetParam().prize_shown) m.insert(m.end(), PrizeJoke.begin(), PrizeJoke.end());
    m.push_back(SeeAndEnjoy);
    if (Top())
      m.insert(m.end(), TopLevel.begin(), TopLevel.end());
    else
      m.push_back(Warning);
    return m;
  }
  // Index of the SEE AND ENJOY wait: MONSTER is 0, and the five joke messages, when told, take 1
  // to 5. It must be kept in step with Expected().
  size_t RevealWait() const { return GetParam().prize_shown ? 1 : 6; }
  // The notes played between the previous wait (or the start) and wait i.
  std::vector<Note> NotesBefore(size_t i) const {
    const auto& t = host.Tones();
    const size_t from = i == 0 ? 0 : host.waits[i - 1].tones_before;
    const size_t to = host.waits[i].tones_before;
    std::vector<Note> notes;
    // Tone events are read as on/off pairs, and a note's length is the time between the two, cut
    // to whole milliseconds. An unpaired event at the end is left out here and caught by the
    // parity check below.
    for (size_t j = from; j + 1 < to; j += 2) {
      EXPECT_FALSE(t[j + 1].on) << "each note is stopped before the next starts";
      notes.push_back({t[j].hz, static_cast<int>((t[j + 1].time_ns - t[j].time_ns) / 1'000'000)});
    }
    EXPECT_EQ((to - from) % 2, 0u);
    return notes;
  }
};

// The status bar of a shot against the same message drawn alone on a blank bar.
void ExpectBarShows(const machine::FrameBuffer& shot, const Message& m, size_t index) {
  // This draws on the live screen and wipes it, so call it only after Victory() has returned; the
  // shot must be a stored copy.
  ClearViewPort();
  ClearStatusBar();
  SetColor(m.color);
  SetTextStyle(m.font, 0, m.size);
  OutTextXY(m.x, m.y, m.text);
  const machine::FrameBuffer& want = machine::TheMachine().screen;
  int differ = 0;
  for (int y = 405; y < 480; ++y)
    for (int x = 0; x < 640; ++x) differ += shot.At(x, y) != want.At(x, y);
  EXPECT_EQ(differ, 0) << "wait " << index << " should show \"" << m.text << "\" in color " << m.color;
}

TEST_P(VictoryTest, MessagesEachWaitForAKey) {
  Victory();
  const std::vector<Message> expected = Expected();
  ASSERT_EQ(host.waits.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) ExpectBarShows(host.waits[i].screen, expected[i], i);
  EXPECT_TRUE(PrizeShown);
}

TEST_P(VictoryTest, NoteRunsComeBeforeTheirMessages) {
  Victory();
  ASSERT_EQ(host.waits.size(), Expected().size());
  std::vector<Note> celebration = NoteRun(-1, 4, true, 10);
  const std::vector<Note> falling = NoteRun(4, -1, false, 20);
  celebration.insert(celebration.end(), falling.begin(), falling.end());
  EXPECT_EQ(celebration.front().hz, 131);
  // Index 71 is the top of the rising run: six octaves of twelve notes fill 0 to 71, and the
  // falling run starts at 72.
  EXPECT_EQ(celebration[71].hz, 7902);
  EXPECT_EQ(celebration.back().hz, 131);

  for (size_t i = 0; i < host.waits.size(); ++i) {
    std::vector<Note> want;
    if (i == 0) want = celebration;
    if (!GetParam().prize_shown && i == 2) want = NoteRun(-1, -3, false, 30);   // under NOTHING
    if (Top() && i + 1 == host.waits.size()) want = NoteRun(1, -3, false, 30);  // under AND BETTER
    EXPECT_EQ(NotesBefore(i), want) << "before wait " << i;
  }
  EXPECT_EQ(NoteRun(-1, -3, false, 30).back().hz, 33);
  EXPECT_EQ(NoteRun(1, -3, false, 30).front().hz, 988);
  EXPECT_EQ(host.Tones().size(), host.waits.back().tones_before) << "no note after the last message";
}

TEST_P(VictoryTest, RevealShowsEveryBombAndEndsOnRed) {
  const LevelCase& k = GetParam();
  Victory();
  ASSERT_GT(host.waits.size(), RevealWait());
  const endgame::KeyWaitHost::Waited& w = host.waits[RevealWait()];
  EXPECT_EQ(w.screen.background, Red);
  for (auto [r, c] : Bombs()) {
    auto [bx, by] = BombCentre(k.small_cells, r, c);
    EXPECT_EQ(w.screen.At(bx + 2, by + 2), DarkGray) << r << "," << c;
    EXPECT_EQ(w.screen.At(bx + (k.small_cells == 0 ? 15 : 7), by - (k.small_cells == 0 ? 25 : 12)), Yellow)
        << r << "," << c;
  }
  // With large cells the background flickers once per cell: one random number each.
  uint32_t seed = host.waits[RevealWait() - 1].seed;
  if (k.small_cells == 0)
    for (int i = 0; i < 70; ++i) endgame::NextRandom(seed, 15);
  EXPECT_EQ(w.seed, seed);
}

TEST_P(VictoryTest, NextFieldTakesTheNextLevelAndKeepsTheSkillLetter) {
  const LevelCase& k = GetParam();
  Victory();
  EXPECT_EQ(SmallCells, k.next_small_cells);
  EXPECT_EQ(ZoneMode, k.next_zone);
  EXPECT_EQ(SkillLetter, k.skill);
  EXPECT_TRUE(PrizeShown);
}

TEST_P(VictoryTest, KeyTypedDuringARunDoesNotSkipTheNextMessage) {
  // The third tone belongs to the opening run, before the first wait. The number of waits must
  // still match, so the early key may not answer any of them.
  host.press_at_tone = 3;
  Victory();
  EXPECT_EQ(host.waits.size(), Expected().size());
  ExpectBarShows(host.waits[0].screen, Monster, 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, VictoryTest, ::testing::ValuesIn(Levels),
                         [](const ::testing::TestParamInfo<LevelCase>& i) { return std::string(i.param.name); });

}  // namespace
