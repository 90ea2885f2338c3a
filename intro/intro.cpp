// Placeholder.
#include "intro/intro.h"
void Intro() {}
void ShowTitle() {}
void FlashTitle() {}
