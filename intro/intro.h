// The intro: title, credits, skill selection.
#pragma once

void Intro();
void ShowTitle();
void FlashTitle();
