// Placeholder.
#include "game/explode.h"
void Explode() {}
