// zemk-ico OUT.ico IN.png...: packs square PNG images (up to 256 pixels) into a Windows
// icon file, each stored as PNG, as Windows has read them since Vista.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Image {
  std::string bytes;
  uint32_t width = 0, height = 0;
};

uint32_t BigEndian32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 8 | static_cast<uint8_t>(b[at + 3]);
}

void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
}

// The PNG's size from its IHDR chunk, which always comes first.
bool ReadPng(const char* path, Image& image) {
  std::ifstream in(path, std::ios::binary);
  image.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  static const char PngSignature[] = "\x89PNG\r\n\x1a\n";
  if (image.bytes.size() < 33 || image.bytes.compare(0, 8, PngSignature, 8) != 0 ||
      image.bytes.compare(12, 4, "IHDR") != 0)
    return false;
  image.width = BigEndian32(image.bytes, 16);
  image.height = BigEndian32(image.bytes, 20);
  return image.width >= 1 && image.width <= 256 && image.height >= 1 && image.height <= 256;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: zemk-ico OUT.ico IN.png...\n");
    return 2;
  }
  std::vector<Image> images(static_cast<size_t>(argc - 2));
  for (size_t i = 0; i < images.size(); ++i) {
    if (!ReadPng(argv[i + 2], images[i])) {
      std::fprintf(stderr, "zemk-ico: %s is not a PNG of 1 to 256 pixels a side\n", argv[i + 2]);
      return 1;
    }
  }
  // ICONDIR, one ICONDIRENTRY per image, then the images.
  std::string ico;
  PutLe(ico, 0, 2);
  PutLe(ico, 1, 2);  // an icon, not a cursor
  PutLe(ico, static_cast<uint32_t>(images.size()), 2);
  uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
  for (const Image& image : images) {
    PutLe(ico, image.width & 0xFF, 1);  // 256 is written as 0
    PutLe(ico, image.height & 0xFF, 1);
    PutLe(ico, 0, 1);  // no palette
    PutLe(ico, 0, 1);
    PutLe(ico, 1, 2);   // planes
    PutLe(ico, 32, 2);  // bits a pixel
    PutLe(ico, static_cast<uint32_t>(image.bytes.size()), 4);
    PutLe(ico, offset, 4);
    offset += static_cast<uint32_t>(image.bytes.size());
  }
  for (const Image& image : images) ico += image.bytes;
  std::ofstream out(argv[1], std::ios::binary);
  out.write(ico.data(), static_cast<std::streamsize>(ico.size()));
  if (!out.flush()) {
    std::fprintf(stderr, "zemk-ico: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
