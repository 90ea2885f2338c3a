// The status bar under the board.
#pragma once

// The empty bar: magenta, with its blue shadow below and to the right.
void DrawEmptyStatusBar();
