// The credits: thanks and greetings on a black screen, until a key is pressed.
#include "intro/credits.h"

#include "platform/graph/graph.h"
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
constexpr CreditRow Rows[] = {
    {White, false, DefaultFont, 2, 160, 5, "SPECIAL THANKS TO"},
    {White, false, DefaultFont, 2, 100, 25, "THE CREATORS OF THE GAME"},
    {LightRed, false, DefaultFont, 2, 95, 45, "\"KLOPSIN\""},
    {White, false, DefaultFont, 2, 255, 45, "FOR ZX SPECTRUM"},
    {White, false, DefaultFont, 2, 130, 85, "THANKS TO"},
    {Yellow, true, TriplexFont, 5, 285, 60, "ux"},
    {Yellow, false, TriplexFont, 5, 285, 61, "ux"},
    {Yellow, true, DefaultFont, 2, 330, 85, "SOFTWARE"},
    {White, false, DefaultFont, 2, 120, 120, "THANKS TO"},
    {Yellow, true, SansSerifFont, 2, 275, 113, "MOLBE"},
    {LightMagenta, true, SansSerifFont, 2, 276, 113, "MOLBE"},
    {LightCyan, true, DefaultFont, 2, 340, 120, "SOFTWARE"},
    {White, false, DefaultFont, 2, 20, 150, "THANKS TO"},
    {LightBlue, false, DefaultFont, 2, 180, 150, "PUSKIVO & DREMLOVIK SOFTWARE"},
    {Red, false, DefaultFont, 2, 0, 180, "----------------------------------------"},
    {LightGreen, false, DefaultFont, 2, 0, 210, "GREETINGS FROM THE GAME"},
    {LightRed, false, DefaultFont, 2, 370, 210, " \"VELTRAMOSK\""},
    {LightGreen, false, DefaultFont, 2, 0, 230, "BY "},
    {Brown, false, DefaultFont, 2, 66, 232, "Quibbrack"},
    {Yellow, false, DefaultFont, 2, 64, 230, "Quibbrack"},
    {LightGreen, false, DefaultFont, 2, 224, 230, ". THE FIRST THREE VERSIONS"},
    {LightGreen, false, DefaultFont, 2, 0, 250, "WERE  WRITTEN  FOR ZX SPECTRUM.IF YOU "},
    {LightGreen, false, DefaultFont, 2, 0, 270, "WANT,TRY TO FETCH THEM! (THAT'S ASSPAIN)"},
    {Red, false, DefaultFont, 2, 0, 320, "----------------------------------------"},
    {LightCyan, false, DefaultFont, 2, 60, 400, "     PRESS ONE OF THE KEYS"},
};

}  // namespace

// Leaves the 8x8 font at size 2 and the key that ended the wait in the buffer.
void ShowCredits() {
  ClearViewPort();
  SetBkColor(Black);
  SetColor(White);
  SetTextStyle(DefaultFont, 0, 2);
  for (const CreditRow& row : Rows) {
    SetColor(row.color);
    if (row.restyle) SetTextStyle(row.font, 0, row.size);
    OutTextXY(row.x, row.y, row.text);
  }
  WaitKey();
}
