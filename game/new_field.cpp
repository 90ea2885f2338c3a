// Placeholder.
#include "game/new_field.h"
void NewField() {}
