/*
 * Builds PNG and WAV files in memory and puts bytes on disk. The encoders return the whole file as
 * a string, so a failed PNG encoding throws before anything is written. WriteFileAtomically fills
 * a temporary file and renames it over the path, so a failed write leaves the old contents in
 * place. CanCreate tries the same temporary name without touching the path itself.
 */
#include "platform/host_scripted/output_files.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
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
  // libpng wants the struct zeroed, its opaque pointer null, before the simplified API is used.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = machine::ScreenWidth;
  image.height = machine::ScreenHeight;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // With a null buffer this only stores the number of bytes needed in size; the second call
  // encodes into a string of that length. A row stride of 0 means tightly packed rows, as filled
  // above.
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

std::string EncodeWav(const std::vector<int16_t>& samples, int rate) {
  const auto data_bytes = static_cast<uint32_t>(samples.size() * 2);
  std::string out;
  out.reserve(44 + data_bytes);
  out += "RIFF";
  // The RIFF size leaves out its own first 8 bytes, so 44 header bytes count as 36: 1000 samples
  // give 2000 data bytes and 2036 here.
  PutLe(out, 36 + data_bytes, 4);
  out += "WAVEfmt ";
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);  // PCM
  PutLe(out, 1, 2);  // mono
  PutLe(out, static_cast<uint32_t>(rate), 4);
  // Bytes per second, at 2 bytes a sample; then the bytes per sample frame and the bits per
  // sample.
  PutLe(out, static_cast<uint32_t>(rate) * 2, 4);
  PutLe(out, 2, 2);
  PutLe(out, 16, 2);
  out += "data";
  PutLe(out, data_bytes, 4);
  for (int16_t s : samples) PutLe(out, static_cast<uint16_t>(s), 2);
  return out;
}

namespace {
// Beside the target, so the rename stays within one directory; the process id keeps two running
// processes apart.
std::string TempName(const std::string& path) { return path + ".tmp" + std::to_string(getpid()); }
}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error) {
  const std::string temp = TempName(path);
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed even after a short write; buffered data may also
  // fail only here.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    std::remove(temp.c_str());
    return false;
  }
  // Replaces an existing file on every system (the C library's rename does not on Windows).
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    error = "cannot write " + path + ": " + ec.message();
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

bool CanCreate(const std::string& path, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (path.empty()) {
    error = "empty output file name";
    return false;
  }
  // Needs its own test: a temporary file beside a directory can be created, yet the later rename
  // onto it would fail.
  if (fs::is_directory(path, ec)) {
    error = "cannot write " + path + ": it is a directory";
    return false;
  }
  const std::string temp = TempName(path);
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  std::fclose(f);
  std::remove(temp.c_str());
  return true;
}

}  // namespace scripted
