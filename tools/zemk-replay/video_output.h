// zemk-replay's --video: the run as a video with its sound, encoded while the run
// goes on, so that memory stays flat however long it is. Frame k shows what a
// viewer saw at k / 60 s (as --shot does); the sound track is the --wav renderer's.
// Two formats, told by the file's name: FILE.mkv is lossless (FFV1 frames in RGB,
// 16-bit PCM: every frame and sample as the other outputs have them), any other
// name gets the small default that browsers and phones play (H.264 and AAC in MP4).
// The encoding is the module's of video_encoder.h; builds without FFmpeg's
// libraries have neither module nor video (VideoBuilt).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/machine/frame_buffer.h"
#include "platform/machine/sound_event.h"
#include "tools/zemk-replay/output_target.h"
#include "tools/zemk-replay/video_encoder.h"

namespace replay {

using VideoFormat = video::Format;

// Whether this build of zemk-replay writes videos.
bool VideoBuilt();
// The format a name asks for: ".mkv" the lossless one, ".mp4" or no extension the
// default; nullopt for any other extension.
std::optional<VideoFormat> VideoFormatFor(const std::string& name);

constexpr uint64_t VideoFps = 60;
// The moment frame k shows, in machine time.
uint64_t VideoFrameNs(uint64_t k);
// The frames of a run that ended at end_ns: those that begin before the end (one at least).
uint64_t VideoFrames(uint64_t end_ns);

// Writes one video. Sound events pushed to it are passed on to `also` too.
class VideoWriter : public machine::SoundSink {
 public:
  VideoWriter(OutputTarget& target, VideoFormat format, machine::SoundSink* also);
  ~VideoWriter() override;
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  // Before the run: the temporary file, the encoders and the container's header.
  bool Start(std::string& error);
  void Push(const machine::SoundEvent& event) override;
  // The next frame, at machine time VideoFrameNs(k) (the current time): the screen
  // shown then. A failure is kept for Finish.
  void Frame(const machine::FrameBuffer& shown);
  // After the run that ended at end_ns: frames still missing show `last`, the rest
  // of the sound, the container's index; then the file takes its place.
  bool Finish(uint64_t end_ns, const machine::FrameBuffer& last, std::string& error);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace replay
