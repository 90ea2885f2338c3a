// The skill selection and the taunt.
#pragma once

void SelectSkill();
