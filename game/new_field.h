// Lays a fresh minefield at the current level and draws the board.
#pragma once

void NewField();
