// The status bar under the board.
#pragma once

// The bar's rectangle, corners included.
struct StatusBarRect {
  int x1, y1, x2, y2;
};
constexpr StatusBarRect StatusBar{9, 430, 620, 460};

// The bar painted magenta for a new message; its shadow is left as it is.
void ClearStatusBar();
// The empty bar: magenta, with its blue shadow below and to the right.
void DrawEmptyStatusBar();
