// The video of a build without FFmpeg's libraries (Windows, the browser): the
// command line refuses --video before anything runs.
#include "tools/zemk-replay/video_output.h"

namespace replay {

struct VideoWriter::Impl {};

bool VideoBuilt() { return false; }

VideoWriter::VideoWriter(OutputTarget&, VideoFormat, machine::SoundSink*) {}
VideoWriter::~VideoWriter() = default;
bool VideoWriter::Start(std::string& error) {
  error = "--video is not in this build of zemk-replay";
  return false;
}
void VideoWriter::Push(const machine::SoundEvent&) {}
void VideoWriter::Frame(const machine::FrameBuffer&) {}
bool VideoWriter::Finish(uint64_t, const machine::FrameBuffer&, std::string& error) { return Start(error); }

}  // namespace replay
