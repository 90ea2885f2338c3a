// The victory's status-bar messages, as the tests expect to see them drawn.
#pragma once

#include <string>
#include <vector>

#include "platform/graph.h"

namespace endgame {

struct Message {
  int colour;
  std::string text;
  int x = 10, y = 440;
  int font = DefaultFont, size = 2;
};

inline const Message Monster{15, "YOU'RE A MONSTER !!!"};
inline const std::vector<Message> PrizeJoke = {
    {15, "YOU'LL RECEIVE THE MAIN PRIZE - "},
    {10, "* * * * * * * * NOTHING * * * * * * *", 20},
    {15, "THAT'S A JOKE !"},
    {15, "INDEED YOU'LL SEE..."},
    {15, "BOMB POSITIONS !"},
};
inline const Message SeeAndEnjoy{15, "SEE AND ENJOY !"};
// After the reveal the last bomb drawn has left yellow as the colour.
inline const Message Warning{14, "WARNING: THE FURTHER THE MORE DIFFICULT TO PLAY", 15, 430, SansSerifFont, 3};
inline const std::vector<Message> TopLevel = {{14, "IT WON'T BE ANY WORSE !"}, {14, "AND BETTER - TOO !"}};

}  // namespace endgame
