// The credits screen.
#pragma once

void ShowCredits();
