// Placeholder.
#include "intro/select_skill.h"
void SelectSkill() {}
