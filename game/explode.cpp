// The end of a game: the blast on the bomb cell, the reveal of the other bombs and
// the game-over screen. All texts use the status-bar style the play loop left set
// (8x8 font, horizontal, size 2); no text style is chosen here.
#include "game/explode.h"

#include "game/state.h"
#include "game/status_bar.h"
#include "pictures/bomb.h"
#include "pictures/tank.h"
#include "platform/graph/graph.h"
#include "platform/pc/pc.h"
#include "sound/notes.h"

namespace {

// The light-red square over the bomb cell, one pixel wider and higher than a cell.
void BlastSquare() {
  SetFillStyle(SolidFill, LightRed);
  Bar(TankX, TankY, TankX + Scale(280), TankY + Scale(280));
}

void Blast() {
  PutTank(XorPut);  // over the copy on the screen: the sprite's rectangle goes to index 0
  const int16_t cx = static_cast<int16_t>(TankX + Scale(150));
  const int16_t cy = static_cast<int16_t>(TankY + Scale(150));

  ClearStatusBar();
  SetColor(LightCyan);
  OutTextXY(10, 440, " BOOMBAMMBANGBOOHBABAAHBOMBAMBOOM  !!!");

  BlastSquare();
  // A tone falling from 150 to 20 Hz under flickering sparks, largest first.
  for (uint16_t f = 150; f >= 20; --f) {
    ToneOn(f);
    DrawSpark(cx, cy, Scale(65), static_cast<int16_t>(RandomBelow(15)));
    DrawSpark(cx, cy, Scale(35), static_cast<int16_t>(RandomBelow(15)));
    DrawSpark(cx, cy, Scale(15), static_cast<int16_t>(RandomBelow(15)));
    Pause(5);
    ToneOff();
  }
  BlastSquare();

  // The wrecked body, shifted down and right, under a last small blue spark.
  const int16_t saved_x = TankX;
  const int16_t saved_y = TankY;
  TankX = static_cast<int16_t>(TankX + Scale(50));
  TankY = static_cast<int16_t>(TankY + Scale(50));
  DrawTank();
  DrawSpark(cx, cy, Scale(25), Blue);

  ClearStatusBar();
  SetColor(Yellow);
  OutTextXY(10, 440, "      DO YOU REALLY HAVE NO HEAD  ?!");
  TankX = saved_x;
  TankY = saved_y;
}

// Every bomb left on the playing area; the one that went off was cleared by the caller.
void RevealBombs() {
  for (int row = 1; row <= BoardRows(); ++row)
    for (int col = 1; col <= BoardCols(); ++col)
      if (Cell(row, col) == CellBomb) DrawBombInCell(row, col);
}

void GameOverScreen() {
  ClearViewPort();
  for (uint8_t& cell : Minefield) cell = CellEmpty;
  SetBkColor(Black);
  // White first, one pixel up and left, as the edge of the colored texts.
  SetColor(White);
  OutTextXY(0, 259, "YOU'D BETTER PLAY SOMETHING SIMPLER !!!");
  OutTextXY(239, 209, "GAME OVER");
  SetColor(LightBlue);
  OutTextXY(240, 210, "GAME OVER");
  SetColor(LightRed);
  OutTextXY(1, 260, "YOU'D BETTER PLAY SOMETHING SIMPLER !!!");
}

}  // namespace

void Explode() {
  Blast();
  RevealBombs();
  WaitKey();
  GameOverScreen();
  // WaitKey empties the buffer first, so the key that ended the reveal does not skip this screen.
  WaitKey();
}
