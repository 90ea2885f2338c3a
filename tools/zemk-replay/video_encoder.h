// Between zemk-replay and its video encoder. The encoder is a module of its own
// (zemk-replay-video.so, built on FFmpeg's libraries) that zemk-replay loads only
// when it writes a video: FFmpeg brings a hundred libraries with it, which would
// cost every other run their loading time and address space.
#pragma once

#include <cstddef>
#include <cstdint>

namespace replay::video {

// Where the encoded bytes go.
class Output {
 public:
  virtual ~Output() = default;
  // False once writing has failed.
  virtual bool Write(const uint8_t* data, size_t size) = 0;
  // A file can be gone back over (a container's sizes and index written last); a
  // device, FIFO or pipe cannot, and gets a container written as it goes.
  virtual bool Seekable() const = 0;
  // As lseek: the new position, or -1.
  virtual int64_t Seek(int64_t offset, int whence) = 0;
  // Reads back what was written at offset, leaving the write position: the count
  // read (0 at the end), or -1.
  virtual int64_t ReadAt(int64_t offset, uint8_t* data, size_t size) = 0;
};

enum class Format { Mp4, Lossless };

// One video: frames at 60 a second, sound at machine::SampleRate, mono.
class Encoder {
 public:
  virtual ~Encoder() = default;
  // The next frame: 640 x 480 color indices (0 shows as the background color, a
  // standard EGA/VGA color). same_as_before: the frame shows what the one before
  // it showed, which the encoder may repeat without encoding it again.
  virtual bool Picture(const uint8_t* indices, uint8_t background, bool same_as_before) = 0;
  // The next samples of the sound track.
  virtual bool Sound(const int16_t* samples, size_t count) = 0;
  // What is left of the sound and the pictures, and the container's end.
  virtual bool Finish() = 0;
  // The first failure, as "--video: what: why"; "" while none.
  virtual const char* Error() const = 0;
};

// The module's one entry point, found by this name. Returns nullptr with the reason
// in error when the encoders or the container cannot be made.
using MakeEncoder = Encoder* (*)(Format format, Output* output, char* error, size_t error_size);
constexpr const char* MakeEncoderName = "ZemkMakeVideoEncoder";

}  // namespace replay::video
