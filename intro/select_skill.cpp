// The skill selection: keys 1 to 4 pick a level and its face, Enter confirms,
// then a taunt for the level waits for a key.
#include "intro/select_skill.h"

#include <cstdint>

#include "game/state.h"
#include "pictures/faces.h"
#include "platform/graph/graph.h"
#include "platform/pc/pc.h"
#include "sound/notes.h"

namespace {

constexpr uint16_t ScanEnter = 28;

struct Level {
  char letter;
  uint8_t small_cells;
  char zone_mode;
  uint16_t beep_hz;
  uint16_t beep_units;
  void (*expression)();
};

// Levels 1 to 4, chosen with the digit keys of scan codes 2 to 5.
constexpr Level Levels[] = {
    {'A', 0, 'N', 2000, 30, DrawFaceLevel1},
    {'B', 0, 'Z', 1000, 30, DrawFaceLevel2},
    {'C', 1, 'N', 500, 30, DrawFaceLevel3},
    {'D', 1, 'Z', 250, 60, DrawFaceLevel4},
};

struct Taunt {
  int x, y;  // the shadow stands two pixels right of and below
  const char* text;
};

// One taunt for each letter 'A' to 'D'.
constexpr Taunt Taunts[] = {
    {104, 220, "YOU'RE NOT AFRAID,ARE YOU ?"},
    {100, 220, "   PLAY AT YOUR OWN RISK"},
    {140, 230, " YOU ARE REALLY CRAZY"},
    {30, 240, "LISTEN,IS YOUR CENTRAL PROCECCOR OK ?"},
};

}  // namespace

void SelectSkill() {
  ClearViewPort();
  SetBkColor(Red);
  SetTextStyle(DefaultFont, 0, 3);
  SetColor(LightCyan);
  OutTextXY(14, 10, " SELECT YOUR SKILL LEVEL");
  OutTextXY(70, 40, "AND PUNCH \"ENTER\"");
  SetColor(LightGreen);
  SetTextStyle(DefaultFont, 0, 2);
  OutTextXY(70, 400, "FUCK KEYS \"1\",\"2\",\"3\" AND \"4\"");
  DrawFace();
  DrawFaceLevel1();
  SmallCells = 0;
  ZoneMode = 'N';
  SkillLetter = 'A';

  // The choice comes from the controller's last key event, not from the buffer; the
  // buffer is only emptied, on every pass, so typed keys never reach a later screen.
  // A key still held from the credits therefore acts at once.
  for (;;) {
    FlushKeys();
    SkillScanCode = ReadScanCode();
    if (SkillScanCode >= 2 && SkillScanCode <= 5) {
      const Level& level = Levels[SkillScanCode - 2];
      if (SkillLetter != level.letter) {
        Beep(level.beep_units, level.beep_hz);
        SetFillStyle(EmptyFill, Black);
        Bar(270, 190, 370, 290);
        DrawFace();
        level.expression();
      }
      SmallCells = level.small_cells;
      ZoneMode = level.zone_mode;
      SkillLetter = level.letter;
    }
    if (SkillScanCode == ScanEnter) break;
  }

  Beep(200, 500);
  ClearViewPort();
  SetBkColor(Blue);
  SetTextStyle(DefaultFont, 0, 2);
  const Taunt& taunt = Taunts[SkillLetter - 'A'];
  SetColor(LightRed);
  OutTextXY(taunt.x + 2, taunt.y + 2, taunt.text);
  SetColor(Yellow);
  OutTextXY(taunt.x, taunt.y, taunt.text);
  WaitKey();
}
