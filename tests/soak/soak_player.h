// A player for long runs: on every field it walks a safe path computed from the
// minefield, one cell per key press, either onto a bomb next to the path or to the
// exit; it dismisses every screen that waits for a key and chooses a level on the
// skill screen. Every field's layout is checked as it is laid, and the play loop's
// state at the start of every pass.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/state.h"
#include "platform/host_scripted/key_script.h"
#include "tests/soak/field_checks.h"
#include "tests/soak/game_driver.h"

namespace drive {

struct Level {
  uint8_t small_cells;
  char zone;
  friend bool operator==(const Level&, const Level&) = default;
};

// Levels 1 to 4 as the skill screen sets them.
inline Level LevelSettings(int level) { return {static_cast<uint8_t>(level >= 3), level % 2 == 1 ? 'N' : 'Z'}; }
inline int LevelNumber(Level l) { return 1 + 2 * l.small_cells + (l.zone == 'Z'); }
// The level after reaching the exit: one up, the top level repeats.
inline int NextLevel(int level) { return level < 4 ? level + 1 : 4; }

inline machine::KeyCode Key(const char* name) { return *scripted::KeyByName(name); }

// A shortest path over cells without bombs from the tank's cell, ending on the exit
// (1, 1) or on the first bomb next to a reachable cell. The tank's own cell counts
// as free (a bomb laid on the start cell is gone before the tank can meet it).
inline std::optional<std::vector<std::pair<int, int>>> SafePath(bool to_exit) {
  const int rows = BoardRows(), cols = BoardCols();
  const int start = TankRow * FieldCols + TankCol;
  std::array<int, FieldRows * FieldCols> from;
  from.fill(-1);
  from[static_cast<size_t>(start)] = start;
  std::deque<int> queue{start};
  auto path_to = [&](int end, std::optional<int> bomb) {
    std::vector<std::pair<int, int>> path;
    if (bomb) path.emplace_back(*bomb / FieldCols, *bomb % FieldCols);
    for (int i = end;; i = from[static_cast<size_t>(i)]) {
      path.emplace_back(i / FieldCols, i % FieldCols);
      if (i == start) break;
    }
    return std::vector<std::pair<int, int>>(path.rbegin(), path.rend());
  };
  constexpr int dr[4] = {-1, 1, 0, 0}, dc[4] = {0, 0, -1, 1};
  while (!queue.empty()) {
    int i = queue.front();
    queue.pop_front();
    int r = i / FieldCols, c = i % FieldCols;
    if (to_exit && r == 1 && c == 1) return path_to(i, std::nullopt);
    for (int d = 0; d < 4; ++d) {
      int nr = r + dr[d], nc = c + dc[d];
      if (nr < 1 || nr > rows || nc < 1 || nc > cols) continue;
      int n = nr * FieldCols + nc;
      if (Cell(nr, nc) == CellBomb && n != start) {
        if (!to_exit) return path_to(i, n);
        continue;
      }
      if (from[static_cast<size_t>(n)] >= 0) continue;
      from[static_cast<size_t>(n)] = i;
      queue.push_back(n);
    }
  }
  return std::nullopt;
}

class SoakPlayer : public Player {
 public:
  enum class Goal { Bomb, Exit };
  struct Options {
    Goal goal = Goal::Bomb;
    uint64_t fields = 200;  // the run stops once this many fields have been played
    // Bomb runs: the level chosen for field n (from 1) is level_of(n); exit runs
    // choose level 1 at the start and, after an explosion, the level that field had.
    std::function<int(uint64_t field)> level_of = [](uint64_t n) { return static_cast<int>((n - 1) % 4) + 1; };
    // Called as field n is laid, before it is checked.
    std::function<void(uint64_t field)> on_field;
    // The key that dismisses the taunt and how long it stays down: held, it is
    // still the latest key event when the new field's play begins.
    const char* taunt_key = "Space";
    uint64_t taunt_hold_ms = scripted::TapMs;
  };

  explicit SoakPlayer(Options options) : options_(std::move(options)) { want_ = FirstLevel(); }

  Faults faults;
  uint64_t explosions = 0, victories = 0, blocked = 0;
  std::array<uint64_t, 5> fields_at_level{};  // by level number
  uint64_t fields_done() const { return fields_ == 0 ? 0 : fields_ - 1; }

  void OnFieldLaid(Host& d) override {
    ++fields_;
    if (options_.on_field) options_.on_field(fields_);
    if (fields_ > options_.fields) throw machine::RunStopped{};
    CheckLaidField(d.Now(), faults);
    checker_.FieldLaid();
    const Level now{SmallCells, ZoneMode};
    ++fields_at_level[static_cast<size_t>(LevelNumber(now))];
    if (!(now == LevelSettings(want_)))
      faults.Add(Where(d.Now()) + "field " + std::to_string(fields_) + " has level " +
                 std::to_string(LevelNumber(now)) + ", expected " + std::to_string(want_));
    level_ = LevelNumber(now);
    std::optional<std::vector<std::pair<int, int>>> path = SafePath(options_.goal == Goal::Exit);
    if (!path && options_.goal == Goal::Exit) {
      ++blocked;  // bombs wall the exit off: this field ends on a bomb
      path = SafePath(false);
    }
    if (!path) {
      faults.Add(Where(d.Now()) + "no bomb reachable on field " + std::to_string(fields_) + "\n" + MinefieldText());
      throw machine::RunStopped{};
    }
    path_ = *path;
    step_ = 0;
    tries_ = 0;
    playing_ = true;
  }

  // Moves at the start of a pass once the last key press is over; a game that
  // announces no passes gets its moves when it idles instead.
  void OnLoopPass(Host& d) override {
    checker_.Check(d.machine().screen, d.Now(), faults);
    if (playing_ && !d.KeysPending()) Move(d);
  }

  void OnIdle(Host& d) override {
    const machine::FrameBuffer& screen = d.machine().screen;
    if (playing_) {
      Move(d);
    } else if (screen.background == 4 && screen.At(639, 479) == 0) {
      // The skill screen: the level's digit until its face shows, then Enter.
      const char letter = static_cast<char>('A' + chosen_ - 1);
      d.Tap(SkillLetter == letter ? Key("Enter") : Key(std::to_string(chosen_).c_str()), d.Now());
    } else if (screen.background == 1) {
      // Blue and waiting: the taunt (the blue title never waits idle).
      d.Tap(Key(options_.taunt_key), d.Now(), options_.taunt_hold_ms * NsPerMs);
    } else {
      d.Tap(Key("Space"), d.Now());
    }
  }

  // The title never waits idle: it plays its phrase and looks for a key between notes.
  void OnWake(Host& d) override {
    if (playing_) return;
    if (d.InDelay() && d.machine().screen.background == 1) d.Tap(Key("Space"), d.Now());
    d.WakeAt(d.Now() + 300 * NsPerMs);
  }

 private:
  int FirstLevel() const { return options_.goal == Goal::Exit ? 1 : options_.level_of(1); }

  void Move(Host& d) {
    const auto here = std::pair<int, int>(TankRow, TankCol);
    if (here != path_[step_]) {
      if (step_ + 1 < path_.size() && here == path_[step_ + 1]) {
        ++step_;
        tries_ = 0;
      } else {
        faults.Add(Where(d.Now()) + "tank on " + std::to_string(here.first) + "," + std::to_string(here.second) +
                   ", expected " + std::to_string(path_[step_].first) + "," + std::to_string(path_[step_].second));
        throw machine::RunStopped{};
      }
    }
    if (step_ + 1 >= path_.size() || ++tries_ > 3) {
      faults.Add(Where(d.Now()) + "the tank does not move on from " + std::to_string(here.first) + "," +
                 std::to_string(here.second));
      throw machine::RunStopped{};
    }
    auto [nr, nc] = path_[step_ + 1];
    const char* key = nr < here.first ? "Up" : nr > here.first ? "Down" : nc < here.second ? "Left" : "Right";
    d.Tap(Key(key), d.Now());
    if (step_ + 2 == path_.size()) {
      // The last step: onto the bomb or the exit. Then the screens that follow.
      playing_ = false;
      const bool bomb = Cell(nr, nc) == CellBomb;
      if (bomb) {
        ++explosions;
        want_ = options_.goal == Goal::Exit ? level_ : options_.level_of(fields_ + 1);
        chosen_ = want_;
      } else {
        ++victories;
        want_ = NextLevel(level_);
      }
      d.WakeAt(d.Now() + 300 * NsPerMs);
    }
  }

  Options options_;
  PassChecker checker_;
  uint64_t fields_ = 0;
  bool playing_ = false;
  int want_ = 1;    // the level the next field must have
  int chosen_ = 1;  // the level to choose on the next skill screen
  int level_ = 1;
  std::vector<std::pair<int, int>> path_;
  size_t step_ = 0;
  int tries_ = 0;

 public:
  // Before the first intro: which level to choose there.
  void Begin(Host& d) {
    chosen_ = FirstLevel();
    want_ = chosen_;
    d.WakeAt(300 * NsPerMs);
  }
};

}  // namespace drive
