// The game itself: the endless loop of passes that drive the tank.
#pragma once

#include <cstdint>

[[noreturn]] void PlayLoop();
// The pause of one slide step: with small cells the tone sounds only for its first half.
void StepPause(uint16_t ms);
