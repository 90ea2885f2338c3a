// Placeholder bodies; the rasteriser replaces them.
#include "platform/graph.h"
void InitGraph(int16_t& driver, int16_t& mode, std::string_view) { driver = VGA; mode = VGAHi; }
int GraphResult() { return 0; }
const char* GraphErrorMsg(int) { return ""; }
void SetBkColor(int) {}
void ClearViewPort() {}
void SetColor(int) {}
void SetLineStyle(int, unsigned, int) {}
void SetFillStyle(int, int) {}
void MoveTo(int, int) {}
void LineRel(int, int) {}
void Line(int, int, int, int) {}
void Rectangle(int, int, int, int) {}
void Bar(int, int, int, int) {}
void Circle(int, int, int) {}
void Arc(int, int, int, int, int) {}
void FillEllipse(int, int, int, int) {}
void PutPixel(int, int, int) {}
int GetPixel(int, int) { return 0; }
void FloodFill(int, int, int) {}
// Nonzero for any box, however large; four bytes hold a width and height but no pixels.
uint16_t ImageSize(int, int, int, int) { return 4; }
// Leaves the caller's buffer unwritten.
void GetImage(int, int, int, int, void*) {}
void PutImage(int, int, const void*, int) {}
// Stays 0 even after MoveTo or LineRel, which store no position.
int GetX() { return 0; }
int GetY() { return 0; }
