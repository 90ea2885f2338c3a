// zemk-icon SIZE FILE.png: draws the game's own large tank picture and writes it as
// a square RGBA icon of SIZE pixels, the light-red square behind the tank transparent.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/state.h"
#include "pictures/tank.h"
#include "platform/graph/graph.h"
#include "platform/host_common/program_runner.h"
#include "platform/host_scripted/scripted_host.h"
#include "platform/machine/machine.h"

namespace {

// The test against this index is made for each pixel, so one of this color inside the tank turns
// transparent too.
constexpr uint8_t MarginColor = 12;

bool WritePng(const std::string& path, int size, const std::vector<uint8_t>& rgba) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here with a nonzero value, so a failure in the calls
  // below ends in this cleanup.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Rows are packed top to bottom without padding, size * 4 bytes each: at size 16, row 2 starts
  // at byte 128.
  for (int y = 0; y < size; ++y) png_write_row(png, &rgba[static_cast<size_t>(y * size * 4)]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes what stdio still buffers, so a full disk may show only here.
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zemk-icon SIZE FILE.png\n");
    return 2;
  }
  // Text that does not start with a number gives 0, which the range check refuses.
  int size = std::atoi(argv[1]);
  if (size < 16 || size > 1024) {
    std::fprintf(stderr, "zemk-icon: SIZE must be 16 to 1024\n");
    return 2;
  }

  scripted::ScriptedHost host(machine::TheMachine(), {});
  // The game's own start-up draws the tank at both scales; the large image is kept.
  host::RunProgram({ClearGlobalData,
                    [] {
                      // The graphics mode comes first, as the sprites are made by drawing.
                      InitGraph(GraphDriver, GraphMode, "");
                      BuildTankSprites();
                    }},
                   host);

  // The large image: a 4-byte header (width, height) and one color index per pixel.
  const auto* image = static_cast<const uint8_t*>(LargeTankImage);
  if (image == nullptr) {
    std::fprintf(stderr, "zemk-icon: no tank image was built\n");
    return 1;
  }
  // Both are 16 bits, low byte first: bytes 44 and 1 give 44 + 256 = 300.
  int width = image[0] | image[1] << 8;
  int height = image[2] | image[3] << 8;
  // A whole-number scale keeps the pixels even. A 60 by 40 image at size 256 gets scale 256 / 60 =
  // 4, left (256 - 240) / 2 = 8 and top (256 - 160) / 2 = 48.
  int scale = size / (width > height ? width : height);
  if (scale < 1) scale = 1;
  int left = (size - width * scale) / 2, top = (size - height * scale) / 2;

  std::vector<uint8_t> rgba(static_cast<size_t>(size * size * 4), 0);
  for (int y = 0; y < height * scale && top + y < size; ++y) {
    for (int x = 0; x < width * scale && left + x < size; ++x) {
      // The divisions spread one source pixel over a block of scale by scale: at scale 4, x from 4
      // to 7 reads column 1.
      uint8_t index = image[4 + (y / scale) * width + x / scale];
      // The buffer starts as zeros, so a skipped pixel keeps alpha 0.
      if (index == MarginColor) continue;
      uint32_t rgb = machine::StandardColors[index];
      uint8_t* p = &rgba[static_cast<size_t>(((top + y) * size + left + x) * 4)];
      // The color is packed as 0xRRGGBB: 0x123456 gives 0x12, 0x34 and 0x56.
      p[0] = static_cast<uint8_t>(rgb >> 16);
      p[1] = static_cast<uint8_t>(rgb >> 8);
      p[2] = static_cast<uint8_t>(rgb);
      p[3] = 255;
    }
  }
  if (!WritePng(argv[2], size, rgba)) {
    std::fprintf(stderr, "zemk-icon: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
