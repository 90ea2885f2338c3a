// Placeholder.
#include "game/play_loop.h"
#include "sound/notes.h"
#include "platform/pc.h"
void StepPause(uint16_t n) { Pause(n); }
void PlayLoop() { WaitKey(); ExitProgram(1); }
