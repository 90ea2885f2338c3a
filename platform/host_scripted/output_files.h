// The contents of the files a scripted run leaves: PNG screen shots and WAV sound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/frame_buffer.h"

namespace scripted {

// The screen as a viewer sees it: 640 x 480 RGB, index 0 in the background color.
std::string EncodePng(const machine::FrameBuffer& screen);
// 16-bit mono PCM. RIFF's sizes are 32 bits: the header of samples beyond
// MaxWavSamples cannot be written (length_error).
constexpr uint64_t MaxWavSamples = (UINT32_MAX - 36) / 2;
std::string WavHeader(uint64_t samples, int rate);
// Adds samples to out as the data of a WAV file (little-endian).
void AppendSamples(std::string& out, const int16_t* samples, size_t count);
// Header and samples at once.
std::string EncodeWav(const std::vector<int16_t>& samples, int rate);

}  // namespace scripted
