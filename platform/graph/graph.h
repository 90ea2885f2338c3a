// The graphics operations the game draws with, under their BGI names.
// One global drawing state (color, fill, line thickness, text style, current
// position, background color) over the machine's 640 x 480 x 16 frame buffer.
// Every coordinate in the 16-bit range is accepted; drawing is clipped to the screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The 16 colors of the EGA/VGA palette, the values SetColor, SetBkColor,
// SetFillStyle, FloodFill and PutPixel take.
enum Colors : int {
  Black,
  Blue,
  Green,
  Cyan,
  Red,
  Magenta,
  Brown,
  LightGray,
  DarkGray,
  LightBlue,
  LightGreen,
  LightCyan,
  LightRed,
  LightMagenta,
  Yellow,
  White,
};

// Driver and mode numbers.
constexpr int16_t Detect = 0;
constexpr int16_t VGA = 9;
constexpr int16_t VGAHi = 2;  // 640 x 480, 16 colors

// Result codes of GraphResult.
constexpr int grOk = 0;
constexpr int grNoInitGraph = -1;
constexpr int grNotDetected = -2;
constexpr int grError = -11;
constexpr int grInvalidDriver = -4;
constexpr int grInvalidFont = -13;

// Fonts of SetTextStyle.
constexpr int DefaultFont = 0;
constexpr int TriplexFont = 1;
constexpr int SmallFont = 2;
constexpr int SansSerifFont = 3;
constexpr int GothicFont = 4;

// Put operations of PutImage (the two the game uses; any other puts nothing).
constexpr int CopyPut = 0;
constexpr int XorPut = 1;

// Fill patterns of SetFillStyle.
constexpr int EmptyFill = 0;
constexpr int SolidFill = 1;

void InitGraph(int16_t& driver, int16_t& mode, std::string_view path);
int GraphResult();
const char* GraphErrorMsg(int code);

void SetBkColor(int color);
void ClearViewPort();
void SetColor(int color);
void SetLineStyle(int style, unsigned pattern, int thickness);
void SetFillStyle(int pattern, int color);

void MoveTo(int x, int y);
void LineRel(int dx, int dy);
void Line(int x1, int y1, int x2, int y2);
void Rectangle(int x1, int y1, int x2, int y2);
void Bar(int x1, int y1, int x2, int y2);
void Circle(int x, int y, int radius);
void Arc(int x, int y, int start_angle, int end_angle, int radius);
void FillEllipse(int x, int y, int x_radius, int y_radius);
void PutPixel(int x, int y, int color);
int GetPixel(int x, int y);
void FloodFill(int x, int y, int border);

// Images: a 4-byte header (width, height as 16-bit little-endian) then one index per pixel.
uint16_t ImageSize(int x1, int y1, int x2, int y2);
void GetImage(int x1, int y1, int x2, int y2, void* image);
void PutImage(int x, int y, const void* image, int op);

void SetTextStyle(int font, int direction, int size);
void OutTextXY(int x, int y, std::string_view text);

// Registration of the linked-in driver and font blocks. Returns the driver or
// font number, or a negative error code (also left for GraphResult).
int RegisterBGIdriver(const void* driver);
int RegisterBGIfont(const void* font);

// The graphics drivers and stroked fonts linked into the program as data blocks,
// in the graphics library's own block formats, for RegisterBGIdriver and RegisterBGIfont.
struct EmbeddedBlock {
  std::string_view name;  // the name the start-up prints when its registration fails
  uint8_t* data;
  size_t size;
};
extern const EmbeddedBlock CgaDriverBlock;
extern const EmbeddedBlock EgaVgaDriverBlock;
extern const EmbeddedBlock HercDriverBlock;
extern const EmbeddedBlock AttDriverBlock;
extern const EmbeddedBlock Pc3270DriverBlock;
extern const EmbeddedBlock GothicFontBlock;
extern const EmbeddedBlock SansSerifFontBlock;
extern const EmbeddedBlock SmallFontBlock;
extern const EmbeddedBlock TriplexFontBlock;

// Current position, for callers that continue a drawing.
int GetX();
int GetY();
