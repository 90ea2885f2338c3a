// Placeholder bodies; the text renderer replaces them.
#include "platform/graph.h"
void SetTextStyle(int, int, int) {}
void OutTextXY(int, int, std::string_view) {}
int RegisterBGIdriver(const void*) { return 0; }
int RegisterBGIfont(const void*) { return 0; }
