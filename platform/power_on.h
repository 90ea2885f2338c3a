// Switches the emulated PC on: machine, graphics library and linked-in blocks back
// to their state before the program starts. Hosts call it before running the game.
#pragma once

void PowerOn();
