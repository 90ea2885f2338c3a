// Switches the emulated PC on: machine, graphics library, linked-in blocks and the
// PC services' globals back to their state before the program starts. The program
// runner calls it before every run.
#pragma once

void PowerOn();
