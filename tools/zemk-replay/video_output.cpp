// The video's frames and sound track, handed to the encoder module, which is
// loaded from beside the program or from its installed folder.
#include "tools/zemk-replay/video_output.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "platform/machine/sound_render.h"
#include "tools/zemk-replay/output_writer.h"
#include "tools/zemk-replay/sound_outputs.h"
#include "tools/zemk-replay/video_encoder.h"

namespace replay {

namespace {

// Sound is rendered this far behind the frame being taken, as the --wav renderer
// gets its events ahead of the samples (sound_outputs.cpp): events still to come
// may touch the samples just before now.
constexpr uint64_t SoundLagNs = 20'000'000;
constexpr const char* ModuleName = "zemk-replay-video.so";

// The encoder's bytes into the output's writer.
class WriterOutput final : public video::Output {
 public:
  explicit WriterOutput(OutputWriter& writer) : w_(writer) {}
  bool Write(const uint8_t* data, size_t size) override {
    w_.Write(std::string_view(reinterpret_cast<const char*>(data), size));
    return !w_.Failed();
  }
  bool Seekable() const override { return w_.Seekable(); }
  int64_t Seek(int64_t offset, int whence) override { return w_.Seek(offset, whence); }
  int64_t ReadAt(int64_t offset, uint8_t* data, size_t size) override {
    return w_.ReadAt(offset, reinterpret_cast<char*>(data), size);
  }

 private:
  OutputWriter& w_;
};

// The module beside the program (the build tree), else in its installed folder.
std::vector<std::filesystem::path> ModulePlaces() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {ModuleName};
  const std::filesystem::path dir = self.parent_path();
  return {dir / ModuleName, dir / ZEMK_VIDEO_MODULE_DIR / ModuleName};
}

}  // namespace

bool VideoBuilt() { return true; }

struct VideoWriter::Impl {
  Impl(OutputTarget& target, VideoFormat video_format, machine::SoundSink* pass_on)
      : format(video_format), also(pass_on), writer(target), output(writer) {}
  ~Impl() {
    encoder.reset();
    if (module != nullptr) dlclose(module);
  }

  bool Ok() const { return ok && !writer.Failed(); }
  // The one line for the first failure: the output's own when writing it failed.
  bool Failure(std::string& message) {
    if (writer.Failed()) return writer.Finish(message);  // false, saying why
    message = encoder != nullptr && *encoder->Error() ? encoder->Error() : "--video: cannot make the video";
    return false;
  }
  void SendHeld() {
    if (Ok()) ok = encoder->Picture(held.pixels.data(), held.background, held_repeats);
    ++frames_sent;
  }
  void SendSound(uint64_t total) {
    const uint64_t done = renderer.RenderedSamples();
    if (total <= done || !Ok()) return;
    samples.resize(static_cast<size_t>(total - done));
    renderer.Render(samples.data(), samples.size());
    ok = encoder->Sound(samples.data(), samples.size());
  }

  VideoFormat format;
  machine::SoundSink* also;
  OutputWriter writer;
  WriterOutput output;
  void* module = nullptr;
  std::unique_ptr<video::Encoder> encoder;
  bool ok = true;

  // The frame taken last, sent once the next one is taken or the end is known, so
  // that a frame at the very end of the run can still be left out.
  machine::FrameBuffer held;
  bool holding = false;
  bool held_repeats = false;  // it shows what the frame before it showed
  uint64_t frames_taken = 0;
  uint64_t frames_sent = 0;
  machine::SoundRenderer renderer{machine::SampleRate, 0};
  std::vector<int16_t> samples;
};

VideoWriter::VideoWriter(OutputTarget& target, VideoFormat format, machine::SoundSink* also)
    : impl_(std::make_unique<Impl>(target, format, also)) {}

VideoWriter::~VideoWriter() = default;

bool VideoWriter::Start(std::string& error) {
  Impl& v = *impl_;
  std::string why;
  for (const std::filesystem::path& place : ModulePlaces()) {
    // Never unloaded: FFmpeg's libraries keep what they set up once until the process ends.
    v.module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (v.module != nullptr) break;
    if (why.empty()) why = dlerror();
  }
  if (v.module == nullptr) {
    error = "--video: cannot load the video encoder: " + why;
    return false;
  }
  auto make = reinterpret_cast<video::MakeEncoder>(dlsym(v.module, video::MakeEncoderName));
  if (make == nullptr) {
    error = std::string("--video: the video encoder is not ") + ModuleName;
    return false;
  }
  if (!v.writer.Start(error)) return false;
  char reason[256] = {};
  v.encoder.reset(make(v.format, &v.output, reason, sizeof reason));
  if (v.encoder == nullptr) {
    if (v.writer.Failed()) return v.writer.Finish(error);
    error = reason;
    return false;
  }
  return v.Ok() || v.Failure(error);
}

void VideoWriter::Push(const machine::SoundEvent& event) {
  impl_->renderer.Queue(event);
  if (impl_->also != nullptr) impl_->also->Push(event);
}

void VideoWriter::Frame(const machine::FrameBuffer& shown) {
  Impl& v = *impl_;
  const uint64_t now_ns = VideoFrameNs(v.frames_taken++);
  if (v.holding) v.SendHeld();
  v.held_repeats = v.holding && shown.background == v.held.background && shown.pixels == v.held.pixels;
  if (!v.held_repeats) v.held = shown;
  v.holding = true;
  if (now_ns > SoundLagNs) v.SendSound(WavSamples(now_ns - SoundLagNs));
}

bool VideoWriter::Finish(uint64_t end_ns, const machine::FrameBuffer& last, std::string& error) {
  Impl& v = *impl_;
  const uint64_t frames = VideoFrames(end_ns);
  if (v.holding && v.frames_sent < frames) v.SendHeld();
  while (v.Ok() && v.frames_sent < frames) {
    v.held_repeats = v.frames_sent > 0 && last.background == v.held.background && last.pixels == v.held.pixels;
    if (!v.held_repeats) v.held = last;
    v.SendHeld();
  }
  v.SendSound(WavSamples(end_ns));
  if (v.Ok()) v.ok = v.encoder->Finish();
  if (!v.Ok()) return v.Failure(error);
  return v.writer.Finish(error);
}

}  // namespace replay
