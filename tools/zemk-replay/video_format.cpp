/*
 * Chooses the format from a name's extension, ignoring case, and converts between frame numbers
 * and nanoseconds in whole-number arithmetic.
 */
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "tools/zemk-replay/video_output.h"

namespace replay {

namespace {

constexpr uint64_t NsPerSecond = 1'000'000'000;

}  // namespace

std::optional<VideoFormat> VideoFormatFor(const std::string& name) {
  // Built from char8_t so that the name is read as UTF-8 on Windows too.
  std::string ext = std::filesystem::path(std::u8string(name.begin(), name.end())).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == ".mkv") return VideoFormat::Lossless;
  if (ext == ".mp4" || ext.empty()) return VideoFormat::Mp4;
  return std::nullopt;
}

// Whole seconds are split off so the product cannot overflow; rounds down, so frame 1 is at
// 16,666,666.
uint64_t VideoFrameNs(uint64_t k) { return k / VideoFps * NsPerSecond + k % VideoFps * NsPerSecond / VideoFps; }

uint64_t VideoFrames(uint64_t end_ns) {
  // k begins before the end when k * 10^9 < end_ns * 60.
  const uint64_t whole = end_ns / NsPerSecond * VideoFps;
  const uint64_t part = end_ns % NsPerSecond * VideoFps;
  // Rounds up to count a frame just begun: 16,666,666 ns gives 1, 16,666,667 gives 2.
  return std::max<uint64_t>(1, whole + (part + NsPerSecond - 1) / NsPerSecond);
}

}  // namespace replay
