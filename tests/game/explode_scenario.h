// Whole-program scenarios for the end of a field: a key script built step by step,
// with the field read back from a state dump before each walk is planned.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <queue>
#include <string>
#include <utility>
#include <vector>

#include "pictures/bomb.h"
#include "tests/support/outputs.h"
#include "tests/support/replay_run.h"

namespace endgame {

using test::GameState;
using test::ReplayRun;

// A slide takes 56 steps of about 5.6 ms on either board; a move key every 400 ms is safe.
constexpr int MoveGap = 400;

struct CellPos {
  int row = 0, col = 0;
  bool operator==(const CellPos&) const = default;
};

struct Move {
  const char* key;
  int drow, dcol;
};
constexpr std::array<Move, 4> Moves = {{{"Up", -1, 0}, {"Down", 1, 0}, {"Left", 0, -1}, {"Right", 0, 1}}};

inline int Rows(const GameState& s) { return s.small_cells == 0 ? 7 : 14; }
inline int Cols(const GameState& s) { return s.small_cells == 0 ? 10 : 20; }
inline bool IsBomb(const GameState& s, CellPos p) { return s.minefield[p.row][p.col] == 2; }

// The pixel of a drawn bomb's ball and the yellow core of its fuse spark.
inline std::pair<int, int> BallPixel(int small_cells, CellPos p) {
  auto [x, y] = BombCentreInCell(small_cells, p.row, p.col);
  return {x + 2, y + 2};
}
inline std::pair<int, int> FusePixel(int small_cells, CellPos p) {
  auto [x, y] = BombCentreInCell(small_cells, p.row, p.col);
  return small_cells == 0 ? std::pair{x + 15, y - 25} : std::pair{x + 7, y - 12};
}

// The moves of a shortest walk from the tank's cell to the target over cells without
// bombs, or nothing when the bombs cut the target off.
inline std::optional<std::vector<Move>> SafeWalk(const GameState& s, CellPos target) {
  const CellPos start{s.tank_row, s.tank_col};
  std::array<std::array<int, 23>, 17> from{};  // 1 + index of the move that reached the cell
  std::queue<CellPos> open;
  open.push(start);
  from[start.row][start.col] = -1;
  while (!open.empty()) {
    CellPos p = open.front();
    open.pop();
    if (p == target) break;
    for (size_t m = 0; m < Moves.size(); ++m) {
      CellPos q{p.row + Moves[m].drow, p.col + Moves[m].dcol};
      if (q.row < 1 || q.row > Rows(s) || q.col < 1 || q.col > Cols(s) || from[q.row][q.col] != 0 || IsBomb(s, q))
        continue;
      from[q.row][q.col] = static_cast<int>(m) + 1;
      open.push(q);
    }
  }
  if (from[target.row][target.col] == 0) return std::nullopt;
  std::vector<Move> walk;
  for (CellPos p = target; !(p == start);) {
    const Move& m = Moves[static_cast<size_t>(from[p.row][p.col] - 1)];
    walk.push_back(m);
    p = {p.row - m.drow, p.col - m.dcol};
  }
  std::reverse(walk.begin(), walk.end());
  return walk;
}

struct BombStep {
  std::vector<Move> walk;  // to the cell next to the bomb
  Move step;               // onto the bomb
  CellPos bomb;
};

// The shortest safe walk to a cell next to a bomb, and the step onto it.
inline std::optional<BombStep> PlanBombStep(const GameState& s) {
  std::optional<BombStep> best;
  for (int r = 1; r <= Rows(s); ++r)
    for (int c = 1; c <= Cols(s); ++c) {
      if (IsBomb(s, {r, c})) continue;
      for (const Move& m : Moves) {
        CellPos b{r + m.drow, c + m.dcol};
        if (b.row < 1 || b.row > Rows(s) || b.col < 1 || b.col > Cols(s) || !IsBomb(s, b)) continue;
        auto walk = SafeWalk(s, {r, c});
        if (walk && (!best || walk->size() < best->walk.size())) best = BombStep{*walk, m, b};
      }
    }
  return best;
}

// A key script that grows as the scenario goes on. `t` is the time of the next key.
class Scenario {
 public:
  explicit Scenario(std::string clock) : clock_(std::move(clock)) {}
  int t = 500;
  std::string keys;

  void Tap(const std::string& key, int gap_after) {
    keys += std::to_string(t) + " tap " + key + "\n";
    t += gap_after;
  }
  // Title, credits, the level's digit and Enter, and the taunt.
  void Intro(char level) {
    Tap("Space", 3000);
    Tap("Space", 1500);
    Tap(std::string(1, level), 500);
    Tap("Enter", 1500);
    Tap("Space", 1000);
  }
  void Walk(const std::vector<Move>& walk) {
    for (const Move& m : walk) Tap(m.key, MoveGap);
  }
  ReplayRun Run(std::vector<std::string> args, int until) const {
    args.insert(args.end(), {"--clock", clock_, "--until", std::to_string(until)});
    return test::RunReplay(args, keys);
  }
  // The game state at time t, before the next key.
  GameState StateNow() const {
    ReplayRun run = Run({"--state", std::to_string(t) + ":now.json"}, t + 1);
    EXPECT_EQ(run.status, 0) << run.err;
    return test::ReadState(run.Path("now.json"));
  }

 private:
  std::string clock_;
};

}  // namespace endgame
