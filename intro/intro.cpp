// The intro: the animated title with its jingle, the credits and the skill selection.
#include "intro/intro.h"

#include <cstdint>

#include "game/state.h"
#include "intro/credits.h"
#include "intro/select_skill.h"
#include "platform/graph/graph.h"
#include "platform/pc/pc.h"
#include "sound/notes.h"

namespace {

struct PhraseNote {
  double duration;  // seconds
  int16_t octave;
  uint8_t note;
};

// The title's jingle: nine notes every cycle, then the three-note tail that
// every fourth cycle leaves out.
constexpr PhraseNote Phrase[] = {
    {0.24, -1, 0}, {0.24, -1, 1}, {0.24, -1, 4}, {0.24, -1, 5}, {0.24, -1, 7}, {0.24, -1, 5},
    {0.24, -1, 4}, {0.24, -1, 1}, {0.48, -1, 0}, {0.24, -1, 0}, {0.24, -1, 1}, {0.36, -1, 0},
};
constexpr int PhraseHead = 9;

void Play(const PhraseNote& n) { PlayNote(n.duration, n.octave, n.note); }

}  // namespace

void Intro() {
  PrizeShown = false;
  ShowTitle();
  ShowCredits();
  SelectSkill();
}

// The title text in a new color, light blue to yellow; drawn over itself it recolors it.
void FlashTitle() {
  SetColor(LightBlue + RandomBelow(6));
  OutTextXY(50, 200, "VELTRAMOSK");
}

// The blue title screen; the jingle repeats with the title flashing before every note
// until a key is found waiting after a note or a pause. That key stays in the buffer.
void ShowTitle() {
  ClearViewPort();
  SetBkColor(Blue);
  SetTextStyle(DefaultFont, 0, 2);
  SetColor(Red);
  OutTextXY(162, 32, "Quibbrack presents");
  SetColor(Yellow);
  OutTextXY(160, 30, "Quibbrack presents");
  SetColor(Cyan);
  OutTextXY(51, 421, "TRY TO OVERCOME SEVERAL MINEFIELDS");
  SetColor(LightRed);
  OutTextXY(50, 420, "TRY TO OVERCOME SEVERAL MINEFIELDS");
  SetTextStyle(TriplexFont, 0, 7);
  TitleCycle = 0;

  for (;;) {
    // A key left over from the screen before does not end the title.
    FlushKeys();
    for (int i = 0; i < PhraseHead; ++i) {
      FlashTitle();
      Play(Phrase[i]);
      if (KeyWaiting()) return;
    }
    FlashTitle();
    if (TitleCycle == 3) {
      Pause(1000);
      TitleCycle = -1;
    } else {
      Play(Phrase[9]);
      if (KeyWaiting()) return;
      FlashTitle();
      Play(Phrase[10]);
      if (KeyWaiting()) return;
      FlashTitle();
      Play(Phrase[11]);
      if (KeyWaiting()) return;
      FlashTitle();
    }
    Pause(500);
    ++TitleCycle;
    if (KeyWaiting()) return;
  }
}
