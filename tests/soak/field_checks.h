// Checks of the game's state that must hold whatever keys are pressed: the layout
// of a freshly laid field, and what holds at the start of every pass of the play
// loop (tank on the board and at the pixels of its cell, border and cells beyond it
// empty, cells the tank has left empty, bombs only ever removed within a field,
// the neighbour count as counted for the tank's cell).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "game/state.h"
#include "platform/machine/frame_buffer.h"
#include "tests/support/expected_field.h"

namespace drive {

inline std::pair<int, int> StartCell(int small_cells) {
  return small_cells == 0 ? std::pair{7, 10} : std::pair{14, 20};
}

// Bombs next to a cell of a grid as the play loop counts them: below, above (not
// from row 1), right, left (not from column 1).
inline int CountNear(const uint8_t* field, int row, int col) {
  auto bomb = [field](int r, int c) {
    return r >= 0 && c >= 0 && r < FieldRows && c < FieldCols && field[r * FieldCols + c] == CellBomb;
  };
  return bomb(row + 1, col) + (row > 1 && bomb(row - 1, col)) + bomb(row, col + 1) + (col > 1 && bomb(row, col - 1));
}

// Collects what went wrong, the first few in full.
struct Faults {
  std::vector<std::string> list;
  uint64_t total = 0;
  void Add(std::string text) {
    ++total;
    if (list.size() < 20) list.push_back(std::move(text));
  }
  bool empty() const { return total == 0; }
  std::string Text() const {
    std::string t;
    for (const std::string& f : list) t += f + "\n";
    if (total > list.size()) t += "... and " + std::to_string(total - list.size()) + " more\n";
    return t;
  }
};

inline std::string MinefieldText() {
  std::string t;
  for (int r = 0; r < FieldRows; ++r) {
    for (int c = 0; c < FieldCols; ++c) t += static_cast<char>('0' + Cell(r, c));
    t += '\n';
  }
  return t;
}

inline std::string Where(uint64_t now_ns) {
  return "at " + std::to_string(now_ns / 1'000'000) + "." + std::to_string(now_ns / 1000 % 1000 + 1000).substr(1) +
         " ms: ";
}

// A field as NewField leaves it, seen before the play loop's first pass marks the
// start cell: bombs only in the used rows and columns and never in the zone at the
// exit or next to the start cell, every other cell empty, the tank on the start
// cell, at most the draws of a row and at least one bomb in the rows no zone clears.
inline void CheckLaidField(uint64_t now_ns, Faults& faults) {
  const std::string at = Where(now_ns);
  if (SmallCells > 1) faults.Add(at + "SmallCells " + std::to_string(SmallCells));
  if (ZoneMode != 'N' && ZoneMode != 'Z') faults.Add(at + "ZoneMode code " + std::to_string(int(ZoneMode)));
  const int rows = BoardRows(), cols = BoardCols();
  auto [start_row, start_col] = StartCell(SmallCells);
  if (TankRow != start_row || TankCol != start_col)
    faults.Add(at + "new field with the tank on " + std::to_string(TankRow) + "," + std::to_string(TankCol));
  auto [sx, sy] = test::TankPixels(SmallCells, start_row, start_col);
  if (TankX != sx || TankY != sy)
    faults.Add(at + "new field with the tank at pixels " + std::to_string(TankX) + "," + std::to_string(TankY));
  const int draws = SmallCells == 0 ? 2 : 5;
  for (int r = 0; r < FieldRows; ++r) {
    int in_row = 0;
    for (int c = 0; c < FieldCols; ++c) {
      const uint8_t code = Cell(r, c);
      const bool used = r >= 1 && r <= rows && c >= 1 && c <= cols;
      const bool start = r == start_row && c == start_col;
      const bool zone = ZoneMode == 'N' ? r == 1 : (r <= 2 && c <= 2);
      const bool near_start =
          (r == start_row - 1 || r == start_row) && (c == start_col - 1 || c == start_col) && !start;
      bool ok;
      if (start)
        ok = code == CellVisited || code == CellBomb;
      else if (code == CellBomb)
        ok = used && !zone && !near_start;
      else
        ok = code == CellEmpty;
      if (!ok)
        faults.Add(at + "new field: cell " + std::to_string(r) + "," + std::to_string(c) + " holds " +
                   std::to_string(code) + "\n" + MinefieldText());
      in_row += code == CellBomb && !start;
    }
    if (in_row > draws)
      faults.Add(at + "new field: row " + std::to_string(r) + " holds " + std::to_string(in_row) + " bombs");
    if (r >= 3 && r <= rows - 2 && in_row == 0) faults.Add(at + "new field: row " + std::to_string(r) + " has no bomb");
  }
}

// What holds at the start of every pass of the play loop. FieldLaid is told of
// every new field as soon as it is laid (CheckLaidField has looked at it then).
class PassChecker {
 public:
  void FieldLaid() {
    std::memset(left_, 0, sizeof left_);
    std::memcpy(bombs_, Minefield, sizeof bombs_);
    row_ = TankRow;
    col_ = TankCol;
    counted_ = false;  // BombsNear still holds the count of the last field's last pass
  }

  void Check(const machine::FrameBuffer& screen, uint64_t now_ns, Faults& faults) {
    const std::string at = Where(now_ns);
    const int rows = BoardRows(), cols = BoardCols();
    if (SmallCells > 1 || (ZoneMode != 'N' && ZoneMode != 'Z'))
      faults.Add(at + "level settings " + std::to_string(SmallCells) + " / " + std::to_string(int(ZoneMode)));
    if (TankRow < 1 || TankRow > rows || TankCol < 1 || TankCol > cols) {
      faults.Add(at + "tank off the board on " + std::to_string(TankRow) + "," + std::to_string(TankCol));
      return;
    }
    auto [x, y] = test::TankPixels(SmallCells, TankRow, TankCol);
    if (TankX != x || TankY != y)
      faults.Add(at + "tank on " + std::to_string(TankRow) + "," + std::to_string(TankCol) + " at pixels " +
                 std::to_string(TankX) + "," + std::to_string(TankY) + ", its cell is at " + std::to_string(x) + "," +
                 std::to_string(y));
    // Border and beyond: only ever cleared. The used cells: empty, visited or bomb.
    for (int r = 0; r < FieldRows; ++r)
      for (int c = 0; c < FieldCols; ++c) {
        const bool used = r >= 1 && r <= rows && c >= 1 && c <= cols;
        const uint8_t code = Cell(r, c);
        if ((!used && code != CellEmpty) || code > CellBomb)
          faults.Add(at + "cell " + std::to_string(r) + "," + std::to_string(c) + " holds " + std::to_string(code));
      }
    // Every cell the tank has left in this field, bar the one it stands on again.
    if (TankRow != row_ || TankCol != col_) left_[row_ * FieldCols + col_] = true;
    for (int i = 0; i < FieldRows * FieldCols; ++i) {
      if (left_[i] && i != TankRow * FieldCols + TankCol && Minefield[i] != CellEmpty)
        faults.Add(at + "cell " + std::to_string(i / FieldCols) + "," + std::to_string(i % FieldCols) +
                   " left behind holds " + std::to_string(Minefield[i]));
      if (Minefield[i] == CellBomb && bombs_[i] != CellBomb)
        faults.Add(at + "a bomb appeared on " + std::to_string(i / FieldCols) + "," + std::to_string(i % FieldCols));
    }
    // The count of the previous pass, for the cell the tank stood on then, among the
    // bombs of then. A move can take a bomb away: a key event between a direction's
    // bomb test and its plain-move test (each reads the port afresh) lets the tank
    // slide onto a bomb without exploding, and leaving or marking that cell clears it.
    if (BombsNear > 4 || PrevBombsNear > 4)
      faults.Add(at + "BombsNear " + std::to_string(BombsNear) + ", PrevBombsNear " + std::to_string(PrevBombsNear));
    if (BombsNear == 4 && !PromptShown(screen)) faults.Add(at + "BombsNear 4 without the quit prompt");
    if (BombsNear != 4 && counted_ && BombsNear != CountNear(bombs_, row_, col_))
      faults.Add(at + "BombsNear " + std::to_string(BombsNear) + " for " + std::to_string(row_) + "," +
                 std::to_string(col_) + ", which had " + std::to_string(CountNear(bombs_, row_, col_)));
    std::memcpy(bombs_, Minefield, sizeof bombs_);
    row_ = TankRow;
    col_ = TankCol;
    counted_ = true;
  }

 private:
  // The quit prompt's light-cyan text in the status bar (no count message uses color 11).
  static bool PromptShown(const machine::FrameBuffer& screen) {
    for (int py = 440; py < 456; ++py)
      for (int px = 10; px < 620; ++px)
        if (screen.At(px, py) == 11) return true;
    return false;
  }

  int row_ = 0, col_ = 0;
  bool counted_ = false;
  bool left_[FieldRows * FieldCols] = {};
  uint8_t bombs_[FieldRows * FieldCols] = {};
};

}  // namespace drive
