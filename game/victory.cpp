// Placeholder.
#include "game/victory.h"
void Victory() {}
