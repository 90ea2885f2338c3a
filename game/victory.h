// The celebration on the exit cell, the bomb reveal and the next level.
#pragma once

void Victory();
