// The victory's status-bar messages, as the tests expect to see them drawn.
#pragma once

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

}  // namespace endgame
