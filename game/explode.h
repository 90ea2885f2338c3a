// The explosion on the board, the bomb reveal and the game-over screen.
#pragma once

void Explode();
