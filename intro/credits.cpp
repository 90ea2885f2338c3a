// Placeholder.
#include "intro/credits.h"
void ShowCredits() {}
