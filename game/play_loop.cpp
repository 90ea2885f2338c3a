// The game itself: an endless loop of passes. Each pass marks the tank's cell,
// reports the bombs next to it, puts the tank and tests the arrow keys in the
// order Up, Down, Left, Right. Every decision reads the keyboard controller's
// port afresh, so a key counts only while its press is the most recent key event.
#include "game/play_loop.h"

#include "game/explode.h"
#include "game/new_field.h"
#include "game/state.h"
#include "game/status_bar.h"
#include "game/victory.h"
#include "intro/intro.h"
#include "pictures/tank.h"
#include "platform/graph/graph.h"
#include "platform/pc/pc.h"
#include "sound/notes.h"

namespace {

constexpr uint8_t ScanEsc = 1;
constexpr uint8_t ScanY = 21;
constexpr uint8_t ScanN = 49;
constexpr uint8_t ScanUp = 72;
constexpr uint8_t ScanLeft = 75;
constexpr uint8_t ScanRight = 77;
constexpr uint8_t ScanDown = 80;

enum class Direction { Up, Down, Left, Right };

// Glides the tank one cell, one pixel per step, to a rough random noise. Nothing
// erases the old position: each put leaves the image's trailing margin row or
// column behind, so the tank's path stays light red (intended).
void Slide(Direction d) {
  const int16_t steps = Scale(280);
  for (int16_t i = 1; i <= steps; ++i) {
    switch (d) {
      case Direction::Up: --TankY; break;
      case Direction::Down: ++TankY; break;
      case Direction::Left: --TankX; break;
      case Direction::Right: ++TankX; break;
    }
    PutTank(CopyPut);
    ToneOn(RandomBelow(500));
    StepPause(5);
    ToneOff();
  }
}

// The count message, written on every pass; unchanged, it lands on itself.
void WriteCountMessage() {
  SetTextStyle(DefaultFont, 0, 2);
  switch (BombsNear) {
    case 0:
      SetTextStyle(TriplexFont, 0, 3);
      SetColor(LightRed);
      OutTextXY(10, 430, " NO BOMBS NEAR .  YOU WILL DIE, BUT NOT HERE");
      SetTextStyle(DefaultFont, 0, 2);
      break;
    case 1:
      SetColor(LightGreen);
      OutTextXY(10, 440, " 1 BOMB NEAR.DO YOU WISH TO EXPLODE ?");
      break;
    case 2:
      SetColor(Yellow);
      OutTextXY(10, 440, "2 BOMBS NEAR.BUY A TICKET TO THE SKY !");
      break;
    case 3:
      SetColor(White);
      OutTextXY(10, 440, "3 BOMBS NEAR.DIE, SHITPILE !");
      break;
    default: break;
  }
}

// A bomb in the neighbour cell: the tank slides onto it and the game ends there.
// TankRow and TankCol keep naming the cell it came from; the new field sets them.
void BombStep(Direction d, int row, int col) {
  Slide(d);
  Cell(row, col) = CellEmpty;  // cleared first, so the reveal does not draw it
  Explode();
  Intro();
  NewField();
}

// Up and Left stop on the first row and column by their own pixel limits; the
// cell the tank leaves is emptied, so it is never counted as a bomb.
void PlainMove(Direction d) {
  Slide(d);
  Cell(TankRow, TankCol) = CellEmpty;
  switch (d) {
    case Direction::Up: --TankRow; break;
    case Direction::Down: ++TankRow; break;
    case Direction::Left: --TankCol; break;
    case Direction::Right: ++TankCol; break;
  }
}

// Each test reads the board size afresh: a bomb step may have laid a field of the
// other size before the later tests of the same pass.
void TryMoves() {
  if (ReadScanCode() == ScanUp && Cell(TankRow - 1, TankCol) == CellBomb && TankRow > 1)
    BombStep(Direction::Up, TankRow - 1, TankCol);
  if (ReadScanCode() == ScanUp && TankY > 16) PlainMove(Direction::Up);

  // Down and Right need no edge test for the bomb: the border row and column hold none.
  if (ReadScanCode() == ScanDown && Cell(TankRow + 1, TankCol) == CellBomb)
    BombStep(Direction::Down, TankRow + 1, TankCol);
  if (ReadScanCode() == ScanDown && TankY + Scale(280) < 392) PlainMove(Direction::Down);

  if (ReadScanCode() == ScanLeft && Cell(TankRow, TankCol - 1) == CellBomb && TankCol > 1)
    BombStep(Direction::Left, TankRow, TankCol - 1);
  if (ReadScanCode() == ScanLeft && TankX > 46) PlainMove(Direction::Left);

  if (ReadScanCode() == ScanRight && Cell(TankRow, TankCol + 1) == CellBomb)
    BombStep(Direction::Right, TankRow, TankCol + 1);
  if (ReadScanCode() == ScanRight && TankX + Scale(280) < 600) PlainMove(Direction::Right);
}

void QuitPrompt() {
  // Counting never gives 4, so the next pass always clears the prompt away.
  BombsNear = 4;
  SetColor(LightCyan);
  // Only the bar is redrawn, not its shadow (intended).
  ClearStatusBar();
  SetTextStyle(DefaultFont, 0, 2);
  OutTextXY(10, 440, "DID IT BECOME BORING ? ( Y / N )");
  WaitKey();
  for (;;) {
    if (ReadScanCode() == ScanN) return;
    if (ReadScanCode() == ScanY) {
      SetBkColor(Black);
      ClearViewPort();
      // The game has no exit code 0: quitting ends with 1 (intended).
      ExitProgram(1);
    }
  }
}

}  // namespace

void StepPause(uint16_t ms) {
  if (SmallCells == 0) {
    Pause(ms);
  } else {
    // Small cells: the tone sounds for the first half of the step only.
    Pause(ms);
    ToneOff();
    Pause(ms);
  }
}

void PlayLoop() {
  for (;;) {
    NoteLoopPass();
    PrevBombsNear = BombsNear;
    BombsNear = 0;
    Cell(TankRow, TankCol) = CellVisited;

    while (KeyWaiting()) TakeKey();

    if (Cell(TankRow + 1, TankCol) == CellBomb) ++BombsNear;
    if (TankRow > 1 && Cell(TankRow - 1, TankCol) == CellBomb) ++BombsNear;
    if (Cell(TankRow, TankCol + 1) == CellBomb) ++BombsNear;
    if (TankCol > 1 && Cell(TankRow, TankCol - 1) == CellBomb) ++BombsNear;

    if (BombsNear != PrevBombsNear) DrawEmptyStatusBar();
    WriteCountMessage();
    PutTank(CopyPut);

    TryMoves();

    if (TankRow == 1 && TankCol == 1) Victory();
    if (ReadScanCode() == ScanEsc) QuitPrompt();
  }
}
