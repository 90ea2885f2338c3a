// The graphics library's state, its settings and results, lines, rectangles,
// bars, pixels and images. Curves live in raster_curves.cpp, the flood fill in
// raster_fill.cpp, text in text.cpp.
#include <algorithm>
#include <cstdint>

#include "platform/graph/graph.h"
#include "platform/graph/graph_internal.h"
#include "platform/graph/raster_geometry.h"
#include "platform/machine/machine.h"

namespace gfx {

namespace {

__extension__ typedef __int128 Wide;

// Color arguments keep their low four bits, as the four bit planes would.
uint8_t ColorIndex(int color) { return static_cast<uint8_t>(color & 15); }

// Keeps a computed position inside the range of the int state it is stored in.
int ClampToInt(Coord v) { return static_cast<int>(std::clamp<Coord>(v, INT32_MIN, INT32_MAX)); }

// The pixels of a line whose major axis is u: for every u from u1 to u2 (u1 <= u2)
// the minor coordinate is v1 + dv * (u - u1) / (u2 - u1), rounded half up. Only
// the steps whose u lands on the screen are walked; at most one screen width.
// swap_axes: u is y and v is x.
void MajorAxisLine(Coord u1, Coord v1, Coord u2, Coord v2, bool swap_axes, uint8_t color) {
  const Coord du = u2 - u1;  // >= 0
  const Coord dv = v2 - v1;
  const Coord adv = dv < 0 ? -dv : dv;
  const Coord sv = dv < 0 ? -1 : 1;
  const Coord u_max = swap_axes ? MaxY : MaxX;
  if (du == 0) {
    swap_axes ? Plot(v1, u1, color) : Plot(u1, v1, color);
    return;
  }
  const Coord first = std::max<Coord>(0, -u1);
  const Coord last = std::min(du, u_max - u1);
  if (first > last) return;
  // Minor position and remainder at the first visible step, exactly.
  const Coord denom = 2 * du;
  const Wide num = static_cast<Wide>(2) * first * adv + du;
  Coord v = v1 + sv * static_cast<Coord>(num / denom);
  Coord rem = static_cast<Coord>(num % denom);
  const Coord v_max = swap_axes ? MaxX : MaxY;
  for (Coord i = first; i <= last; ++i) {
    if (v >= 0 && v <= v_max) {
      swap_axes ? Plot(v, u1 + i, color) : Plot(u1 + i, v, color);
    }
    rem += 2 * adv;
    if (rem >= denom) {
      rem -= denom;
      v += sv;
    }
  }
}

}  // namespace

// The pixel set does not depend on which end comes first: the walk always runs
// toward the larger major coordinate.
void ThinLine(Coord x1, Coord y1, Coord x2, Coord y2, uint8_t color) {
  // Nothing to do when the line's bounding box misses the screen.
  Box bounds = Corners(x1, y1, x2, y2);
  if (!ClipToScreen(bounds)) return;
  const Coord adx = x2 > x1 ? x2 - x1 : x1 - x2;
  const Coord ady = y2 > y1 ? y2 - y1 : y1 - y2;
  if (adx >= ady) {
    if (x1 <= x2) {
      MajorAxisLine(x1, y1, x2, y2, false, color);
    } else {
      MajorAxisLine(x2, y2, x1, y1, false, color);
    }
  } else {
    if (y1 <= y2) {
      MajorAxisLine(y1, x1, y2, x2, true, color);
    } else {
      MajorAxisLine(y2, x2, y1, x1, true, color);
    }
  }
}

namespace {

constexpr Coord MaxImageBytes = 65535;
constexpr Coord ImageHeaderBytes = 4;

// Bytes of an image of the box, or 0 when it does not fit in one image block.
uint16_t ImageBytes(const Box& box) {
  const Coord w = box.Width();
  const Coord h = box.Height();
  if (w > MaxImageBytes || h > MaxImageBytes) return 0;
  const Coord bytes = ImageHeaderBytes + w * h;
  return bytes > MaxImageBytes ? 0 : static_cast<uint16_t>(bytes);
}

uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void WriteLe16(uint8_t* p, Coord v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

}  // namespace

State& Graph() {
  static State state;
  return state;
}

namespace {

// The one write to the screen that PlotPixel and PlotRow make: the index keeps its
// low four bits, as the four bit planes would.
void WritePixel(machine::FrameBuffer& screen, Coord x, Coord y, uint8_t color) {
  screen.Set(static_cast<int>(x), static_cast<int>(y), static_cast<uint8_t>(color & 15));
}

}  // namespace

void PlotPixel(int x, int y, uint8_t color) {
  if (!machine::FrameBuffer::OnScreen(x, y)) return;
  WritePixel(machine::TheMachine().screen, x, y, color);
}

void PlotRow(Coord y, Coord x1, Coord x2, uint8_t color) {
  if (y < 0 || y > MaxY) return;
  machine::FrameBuffer& screen = machine::TheMachine().screen;
  for (Coord x = std::max<Coord>(x1, 0); x <= std::min(x2, MaxX); ++x) WritePixel(screen, x, y, color);
}

void Plot(Coord x, Coord y, uint8_t color) {
  if (!OnScreen(x, y)) return;
  PlotPixel(static_cast<int>(x), static_cast<int>(y), color);
}

uint8_t FillIndex() {
  const State& g = Graph();
  return g.fill_pattern == EmptyFill ? uint8_t{0} : ColorIndex(g.fill_color);
}

void StyledLine(Coord x1, Coord y1, Coord x2, Coord y2, uint8_t color) {
  ThinLine(x1, y1, x2, y2, color);
  if (Graph().thickness != 3) return;
  // A thick line is the thin one with a copy on each side across its major axis.
  const Coord adx = x2 > x1 ? x2 - x1 : x1 - x2;
  const Coord ady = y2 > y1 ? y2 - y1 : y1 - y2;
  const Coord ox = adx >= ady ? 0 : 1;
  const Coord oy = adx >= ady ? 1 : 0;
  ThinLine(x1 - ox, y1 - oy, x2 - ox, y2 - oy, color);
  ThinLine(x1 + ox, y1 + oy, x2 + ox, y2 + oy, color);
}

void ResetGraphicsLibrary() {
  Graph() = State{};
  ResetRegistrations();
}

}  // namespace gfx

using gfx::Coord;
using gfx::Graph;

void InitGraph(int16_t& driver, int16_t& mode, std::string_view) {
  if (driver != Detect && driver != VGA) {
    // Only the VGA is fitted; a request for another adapter fails and changes nothing.
    driver = grNotDetected;
    Graph().result = grNotDetected;
    return;
  }
  // 640 x 480 in 16 colors is the one mode offered, whatever mode was asked for.
  driver = VGA;
  mode = VGAHi;
  machine::FrameBuffer& screen = machine::TheMachine().screen;
  screen.Clear();
  machine::TheMachine().SetBackground(0);
  // Every setting back to its default; a failure not yet read stays readable.
  gfx::State& g = Graph();
  const int pending = g.result;
  g = gfx::State{};
  g.result = pending;
}

int GraphResult() {
  gfx::State& g = Graph();
  const int code = g.result;
  g.result = grOk;
  return code;
}

const char* GraphErrorMsg(int code) {
  switch (code) {
    case grOk: return "No error";
    case grNoInitGraph: return "Graphics mode not started";
    case grNotDetected: return "No graphics adapter found";
    case -3: return "Driver file missing";
    case grInvalidDriver: return "Invalid device driver file ()";
    case -5: return "No memory left for the driver";
    case -6: return "No memory left for the scan fill";
    case -7: return "No memory left for the flood fill";
    case -8: return "Font file missing";
    case -9: return "No memory left for the font";
    case -10: return "Mode not offered by this driver";
    case grError: return "Graphics error";
    case -12: return "Graphics input/output error";
    case grInvalidFont: return "Invalid font file ()";
    case -14: return "Unknown font number";
    case -15: return "Unknown device number";
    case -18: return "Wrong version of driver or font";
    default: return "Unknown graphics error";
  }
}

void SetBkColor(int color) {
  if (color < 0 || color > 15) return;
  machine::TheMachine().SetBackground(static_cast<uint8_t>(color));
}

void ClearViewPort() {
  machine::TheMachine().screen.Clear();
  Graph().cp_x = 0;
  Graph().cp_y = 0;
}

void SetColor(int color) { Graph().color = color & 15; }

// Every line is drawn solid; the style and its pattern are accepted and not used.
void SetLineStyle(int, unsigned, int thickness) {
  if (thickness != 1 && thickness != 3) {
    Graph().result = grError;
    return;
  }
  Graph().thickness = thickness;
}

void SetFillStyle(int pattern, int color) {
  if (pattern != EmptyFill && pattern != SolidFill) {
    Graph().result = grError;
    return;
  }
  Graph().fill_pattern = pattern;
  Graph().fill_color = color & 15;
}

void MoveTo(int x, int y) {
  Graph().cp_x = x;
  Graph().cp_y = y;
}

void LineRel(int dx, int dy) {
  gfx::State& g = Graph();
  const Coord x1 = g.cp_x, y1 = g.cp_y;
  const Coord x2 = x1 + dx, y2 = y1 + dy;
  gfx::StyledLine(x1, y1, x2, y2, static_cast<uint8_t>(g.color));
  g.cp_x = gfx::ClampToInt(x2);
  g.cp_y = gfx::ClampToInt(y2);
}

void Line(int x1, int y1, int x2, int y2) { gfx::StyledLine(x1, y1, x2, y2, static_cast<uint8_t>(Graph().color)); }

void Rectangle(int x1, int y1, int x2, int y2) {
  const auto c = static_cast<uint8_t>(Graph().color);
  gfx::StyledLine(x1, y1, x2, y1, c);
  gfx::StyledLine(x2, y1, x2, y2, c);
  gfx::StyledLine(x2, y2, x1, y2, c);
  gfx::StyledLine(x1, y2, x1, y1, c);
}

void Bar(int x1, int y1, int x2, int y2) {
  gfx::Box box = gfx::Corners(x1, y1, x2, y2);
  if (!gfx::ClipToScreen(box)) return;
  const uint8_t c = gfx::FillIndex();
  for (Coord y = box.y1; y <= box.y2; ++y) gfx::PlotRow(y, box.x1, box.x2, c);
}

void PutPixel(int x, int y, int color) { gfx::PlotPixel(x, y, gfx::ColorIndex(color)); }

int GetPixel(int x, int y) {
  if (!machine::FrameBuffer::OnScreen(x, y)) return 0;
  return machine::TheMachine().screen.At(x, y);
}

uint16_t ImageSize(int x1, int y1, int x2, int y2) {
  const uint16_t bytes = gfx::ImageBytes(gfx::Corners(x1, y1, x2, y2));
  if (bytes == 0) Graph().result = grError;
  return bytes;
}

void GetImage(int x1, int y1, int x2, int y2, void* image) {
  if (image == nullptr) return;
  const gfx::Box box = gfx::Corners(x1, y1, x2, y2);
  if (gfx::ImageBytes(box) == 0) {
    Graph().result = grError;
    return;
  }
  auto* out = static_cast<uint8_t*>(image);
  gfx::WriteLe16(out, box.Width());
  gfx::WriteLe16(out + 2, box.Height());
  uint8_t* p = out + gfx::ImageHeaderBytes;
  const machine::FrameBuffer& screen = machine::TheMachine().screen;
  for (Coord y = box.y1; y <= box.y2; ++y) {
    for (Coord x = box.x1; x <= box.x2; ++x) {
      *p++ = gfx::OnScreen(x, y) ? screen.At(static_cast<int>(x), static_cast<int>(y)) : uint8_t{0};
    }
  }
}

void PutImage(int x, int y, const void* image, int op) {
  if (image == nullptr || (op != CopyPut && op != XorPut)) return;
  const auto* in = static_cast<const uint8_t*>(image);
  const Coord w = gfx::ReadLe16(in);
  const Coord h = gfx::ReadLe16(in + 2);
  if (w == 0 || h == 0) return;
  const uint8_t* pixels = in + gfx::ImageHeaderBytes;
  gfx::Box box{x, y, Coord{x} + w - 1, Coord{y} + h - 1};
  if (!gfx::ClipToScreen(box)) return;
  machine::FrameBuffer& screen = machine::TheMachine().screen;
  for (Coord sy = box.y1; sy <= box.y2; ++sy) {
    const uint8_t* row = pixels + (sy - y) * w;
    for (Coord sx = box.x1; sx <= box.x2; ++sx) {
      const uint8_t src = row[sx - x] & 15;
      const uint8_t v =
          op == CopyPut ? src : static_cast<uint8_t>(screen.At(static_cast<int>(sx), static_cast<int>(sy)) ^ src);
      gfx::Plot(sx, sy, v);
    }
  }
}

int GetX() { return Graph().cp_x; }
int GetY() { return Graph().cp_y; }
