// The victory as the tests expect it: its status-bar messages as drawn and its runs
// of notes as heard.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "platform/graph/graph.h"

namespace endgame {

struct Message {
  int color;
  std::string text;
  int x = 10, y = 440;
  int font = DefaultFont, size = 2;
};

inline const Message Monster{White, "YOU'RE A MONSTER !!!"};
inline const std::vector<Message> PrizeJoke = {
    {White, "YOU'LL RECEIVE THE MAIN PRIZE - "},
    {LightGreen, "* * * * * * * * NOTHING * * * * * * *", 20},
    {White, "THAT'S A JOKE !"},
    {White, "INDEED YOU'LL SEE..."},
    {White, "BOMB POSITIONS !"},
};
inline const Message SeeAndEnjoy{White, "SEE AND ENJOY !"};
// After the reveal the last bomb drawn has left yellow as the color.
inline const Message Warning{Yellow, "WARNING: THE FURTHER THE MORE DIFFICULT TO PLAY", 15, 430, SansSerifFont, 3};
inline const std::vector<Message> TopLevel = {{Yellow, "IT WON'T BE ANY WORSE !"}, {Yellow, "AND BETTER - TOO !"}};

struct Note {
  int hz;
  int ms;
  bool operator==(const Note&) const = default;
};

// Note 1 to 12 of an octave; note 10 of octave 0 is 440 Hz.
inline int NoteHz(int octave, int note) {
  return static_cast<int>(std::lround(440.0 * std::pow(2.0, octave - (10.0 - note) / 12.0)));
}
// Octave by octave, each octave's notes rising or falling, each ms long.
inline std::vector<Note> NoteRun(int from_octave, int to_octave, bool notes_rise, int ms) {
  std::vector<Note> run;
  const int step = from_octave <= to_octave ? 1 : -1;
  for (int o = from_octave; o != to_octave + step; o += step)
    for (int i = 1; i <= 12; ++i) run.push_back({NoteHz(o, notes_rise ? i : 13 - i), ms});
  return run;
}

}  // namespace endgame
