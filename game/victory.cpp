// The celebration on the exit cell: runs of notes, messages held until a key, the
// prize joke once per intro, the reveal of the bombs and the next level's field.
#include "game/victory.h"

#include <string_view>

#include "game/new_field.h"
#include "game/state.h"
#include "game/status_bar.h"
#include "pictures/bomb.h"
#include "platform/graph/graph.h"
#include "platform/pc/pc.h"
#include "sound/notes.h"

namespace {

void Message(std::string_view text) {
  ClearStatusBar();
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
  ClearStatusBar();
  SetColor(LightGreen);
  OutTextXY(20, 440, "* * * * * * * * NOTHING * * * * * * *");
  SlowFallFrom(-1);
  WaitKey();
  SetColor(White);
  Message("THAT'S A JOKE !");
  WaitKey();
  Message("INDEED YOU'LL SEE...");
  WaitKey();
  Message("BOMB POSITIONS !");
  WaitKey();
  PrizeShown = true;
}

// Every bomb of the field. With large cells the background flickers through random
// colors after every cell; every row ends on red again.
void RevealBombs() {
  for (int row = 1; row <= BoardRows(); ++row) {
    for (int col = 1; col <= BoardCols(); ++col) {
      if (Cell(row, col) == CellBomb) DrawBombInCell(row, col);
      if (SmallCells == 0) SetBkColor(RandomBelow(15));
    }
    SetBkColor(Red);
  }
}

// From here on the texts are yellow: no color is set after the reveal, and the last
// bomb drawn leaves yellow as the drawing color. Intended.
void NextLevel() {
  if (SmallCells == 1 && ZoneMode == 'Z') {
    // The top level stays as it is.
    Message("IT WON'T BE ANY WORSE !");
    WaitKey();
    Message("AND BETTER - TOO !");
    SlowFallFrom(1);
    WaitKey();
    return;
  }
  ClearStatusBar();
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
  SetColor(White);
  ClearStatusBar();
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
