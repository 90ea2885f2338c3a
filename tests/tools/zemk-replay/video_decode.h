// Reads a video back through FFmpeg's libraries, for the tests of --video: what its
// container says, every picture as 0xRRGGBB pixels (handed over one at a time, so a
// long video needs no memory for all of them) and its sound as 16-bit samples.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/outputs.h"

namespace test {

struct DecodedVideo {
  std::string container;  // libavformat's name: "matroska,webm", "mov,mp4,m4a,3gp,3g2,mj2"
  std::string video_codec, audio_codec;
  int width = 0, height = 0;
  int rate_num = 0, rate_den = 0;  // the video stream's average frame rate
  double duration_s = -1;          // the container's, -1 when it does not say
  int sample_rate = 0, channels = 0;
  uint64_t frames = 0;
  double last_frame_s = 0;     // when the last picture shows
  std::vector<int16_t> sound;  // float samples scaled to 16 bits
};

// Throws std::runtime_error naming the file when it cannot be read. The pictures of
// a Y'CbCr stream are turned into RGB with BT.709's studio-range matrix. need, for a
// stream of key frames only: the pictures to decode (the others are only counted).
DecodedVideo DecodeVideo(const std::filesystem::path& path,
                         const std::function<void(uint64_t index, const Image& picture)>& on_picture = {},
                         const std::function<bool(uint64_t index)>& need = {});

}  // namespace test
