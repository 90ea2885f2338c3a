// The files a scripted run leaves: PNG screen shots, WAV sound, text logs. Every
// file is written to a temporary name beside its target and renamed into place,
// so a file under the target name is always complete.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/frame_buffer.h"

namespace scripted {

// The screen as a viewer sees it: 640 x 480 RGB, index 0 in the background colour.
std::string EncodePng(const machine::FrameBuffer& screen);
// 16-bit mono PCM.
std::string EncodeWav(const std::vector<int16_t>& samples, int rate);

// Returns false and sets error (one line) when the file cannot be written.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error);
// Whether a file could be created under path: its directory exists and takes new files.
// Leaves nothing behind.
bool CanCreate(const std::string& path, std::string& error);

}  // namespace scripted
