#include "platform/host_scripted/output_files.h"

#include <png.h>

#include <cstring>
#include <stdexcept>

namespace scripted {

std::string EncodePng(const machine::FrameBuffer& screen) {
  std::vector<uint8_t> rgb(static_cast<size_t>(machine::ScreenWidth) * machine::ScreenHeight * 3);
  size_t at = 0;
  for (int y = 0; y < machine::ScreenHeight; ++y) {
    for (int x = 0; x < machine::ScreenWidth; ++x) {
      uint32_t c = screen.Rgb(x, y);
      rgb[at++] = static_cast<uint8_t>(c >> 16);
      rgb[at++] = static_cast<uint8_t>(c >> 8);
      rgb[at++] = static_cast<uint8_t>(c);
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = machine::ScreenWidth;
  image.height = machine::ScreenHeight;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr))
    throw std::runtime_error(std::string("PNG encoding failed: ") + image.message);
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr))
    throw std::runtime_error(std::string("PNG encoding failed: ") + image.message);
  bytes.resize(size);
  return bytes;
}

namespace {
void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
}
}  // namespace

std::string WavHeader(uint64_t samples, int rate) {
  if (samples > MaxWavSamples) throw std::length_error("more samples than a WAV file holds");
  const auto data_bytes = static_cast<uint32_t>(samples * 2);
  std::string out;
  out += "RIFF";
  PutLe(out, 36 + data_bytes, 4);
  out += "WAVEfmt ";
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);  // PCM
  PutLe(out, 1, 2);  // mono
  PutLe(out, static_cast<uint32_t>(rate), 4);
  PutLe(out, static_cast<uint32_t>(rate) * 2, 4);
  PutLe(out, 2, 2);
  PutLe(out, 16, 2);
  out += "data";
  PutLe(out, data_bytes, 4);
  return out;
}

void AppendSamples(std::string& out, const int16_t* samples, size_t count) {
  for (size_t i = 0; i < count; ++i) PutLe(out, static_cast<uint16_t>(samples[i]), 2);
}

std::string EncodeWav(const std::vector<int16_t>& samples, int rate) {
  std::string out = WavHeader(samples.size(), rate);
  out.reserve(out.size() + samples.size() * 2);
  AppendSamples(out, samples.data(), samples.size());
  return out;
}

}  // namespace scripted
