// The credits: thanks and greetings on a black screen, until a key is pressed.
#include "intro/credits.h"

#include "platform/graph.h"
#include "sound/notes.h"

namespace {

struct CreditRow {
  int color;
  bool restyle;  // the text style is set before this row
  int font;
  int size;
  int x, y;
  const char* text;
};

// Drawn in this order: some rows are drawn twice, slightly apart, to thicken a
// name, fringe it or give it a shadow.
constexpr CreditRow kRows[] = {
    {15, false, DefaultFont, 2, 160, 5, "SPECIAL THANKS TO"},
    {15, false, DefaultFont, 2, 100, 25, "THE CREATORS OF THE GAME"},
    {12, false, DefaultFont, 2, 95, 45, "\"KLOPSIN\""},
    {15, false, DefaultFont, 2, 255, 45, "FOR ZX SPECTRUM"},
    {15, false, DefaultFont, 2, 130, 85, "THANKS TO"},
    {14, true, TriplexFont, 5, 285, 60, "ux"},
    {14, false, TriplexFont, 5, 285, 61, "ux"},
    {14, true, DefaultFont, 2, 330, 85, "SOFTWARE"},
    {15, false, DefaultFont, 2, 120, 120, "THANKS TO"},
    {14, true, SansSerifFont, 2, 275, 113, "MOLBE"},
    {13, true, SansSerifFont, 2, 276, 113, "MOLBE"},
    {11, true, DefaultFont, 2, 340, 120, "SOFTWARE"},
    {15, false, DefaultFont, 2, 20, 150, "THANKS TO"},
    {9, false, DefaultFont, 2, 180, 150, "PUSKIVO & DREMLOVIK SOFTWARE"},
    {4, false, DefaultFont, 2, 0, 180, "----------------------------------------"},
    {10, false, DefaultFont, 2, 0, 210, "GREETINGS FROM THE GAME"},
    {12, false, DefaultFont, 2, 370, 210, " \"VELTRAMOSK\""},
    {10, false, DefaultFont, 2, 0, 230, "BY "},
    {6, false, DefaultFont, 2, 66, 232, "Quibbrack"},
    {14, false, DefaultFont, 2, 64, 230, "Quibbrack"},
    {10, false, DefaultFont, 2, 224, 230, ". THE FIRST THREE VERSIONS"},
    {10, false, DefaultFont, 2, 0, 250, "WERE  WRITTEN  FOR ZX SPECTRUM.IF YOU "},
    {10, false, DefaultFont, 2, 0, 270, "WANT,TRY TO FETCH THEM! (THAT'S ASSPAIN)"},
    {4, false, DefaultFont, 2, 0, 320, "----------------------------------------"},
    {11, false, DefaultFont, 2, 60, 400, "     PRESS ONE OF THE KEYS"},
};

}  // namespace

// Leaves the 8x8 font at size 2 and the key that ended the wait in the buffer.
void ShowCredits() {
  ClearViewPort();
  SetBkColor(0);
  SetColor(15);
  SetTextStyle(DefaultFont, 0, 2);
  for (const CreditRow& row : kRows) {
    SetColor(row.color);
    if (row.restyle) SetTextStyle(row.font, 0, row.size);
    OutTextXY(row.x, row.y, row.text);
  }
  WaitKey();
}
