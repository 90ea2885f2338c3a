// The celebration on the exit cell: runs of notes, messages held until a key, the
// prize joke once per intro, the reveal of the bombs and the next level's field.
#include "game/victory.h"

#include <string_view>

#include "game/new_field.h"
#include "game/state.h"
#include "pictures/bomb.h"
#include "platform/graph.h"
#include "platform/pc.h"
#include "sound/notes.h"

namespace {

// Clears the status bar with the fill style in force (magenta, set by the caller); its
// shadow is not redrawn.
void ClearBar() { Bar(9, 430, 620, 460); }

void Message(std::string_view text) {
  ClearBar();
  OutTextXY(10, 440, text);
}

void RisingRun() {
  for (int16_t octave = -1; octave <= 4; ++octave)
    for (uint8_t note = 1; note <= 12; ++note) PlayNote(0.01, octave, note);
}

void FallingRun() {
  for (int16_t octave = 4; octave >= -1; --octave)
    for (uint8_t note = 12; note >= 1; --note) PlayNote(0.02, octave, note);
}

// Slow falling notes, 30 ms each, every octave from the given one down to -3.
void SlowFallFrom(int16_t top_octave) {
  for (int16_t octave = top_octave; octave >= -3; --octave)
    for (uint8_t note = 12; note >= 1; --note) PlayNote(0.03, octave, note);
}

void PrizeJoke() {
  Message("YOU'LL RECEIVE THE MAIN PRIZE - ");
  WaitKey();
  ClearBar();
  SetColor(10);
  OutTextXY(20, 440, "* * * * * * * * NOTHING * * * * * * *");
  SlowFallFrom(-1);
  WaitKey();
  SetColor(15);
  Message("THAT'S A JOKE !");
  WaitKey();
  Message("INDEED YOU'LL SEE...");
  WaitKey();
  Message("BOMB POSITIONS !");
  WaitKey();
  PrizeShown = true;
}

// Every bomb of the field. With large cells the background flickers through random
// colours after every cell; every row ends on red again.
void RevealBombs() {
  for (int row = 1; row <= BoardRows(); ++row) {
    for (int col = 1; col <= BoardCols(); ++col) {
      if (Cell(row, col) == CellBomb) {
        if (SmallCells == 0)
          DrawBomb(static_cast<int16_t>(56 * col + 18), static_cast<int16_t>(56 * row - 5));
        else
          DrawBomb(static_cast<int16_t>(28 * col + 32), static_cast<int16_t>(28 * row + 3));
      }
      if (SmallCells == 0) SetBkColor(RandomBelow(15));
    }
    SetBkColor(4);
  }
}

// From here on the texts are yellow: no colour is set after the reveal, and the last
// bomb drawn leaves yellow as the drawing colour. Intended.
void NextLevel() {
  SetFillStyle(SolidFill, 5);
  if (SmallCells == 1 && ZoneMode == 'Z') {
    // The top level stays as it is.
    Message("IT WON'T BE ANY WORSE !");
    WaitKey();
    Message("AND BETTER - TOO !");
    SlowFallFrom(1);
    WaitKey();
    return;
  }
  ClearBar();
  SetTextStyle(SansSerifFont, 0, 3);
  OutTextXY(15, 430, "WARNING: THE FURTHER THE MORE DIFFICULT TO PLAY");
  SetTextStyle(DefaultFont, 0, 2);
  WaitKey();
  if (ZoneMode == 'Z') {
    SmallCells = 1;
    ZoneMode = 'N';
  } else {
    ZoneMode = 'Z';
  }
}

}  // namespace

void Victory() {
  SetFillStyle(SolidFill, 5);
  SetColor(15);
  ClearBar();
  RisingRun();
  FallingRun();
  Message("YOU'RE A MONSTER !!!");
  WaitKey();
  if (!PrizeShown) PrizeJoke();
  Message("SEE AND ENJOY !");
  RevealBombs();
  WaitKey();
  NextLevel();
  NewField();
}
