// The video encoder module (video_encoder.h) on FFmpeg's libraries: libavcodec
// encodes, libavformat muxes into zemk-replay's output.
#include "tools/zemk-replay/video_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/machine/frame_buffer.h"

namespace replay::video {

namespace {

using machine::ScreenHeight;
using machine::ScreenWidth;

constexpr int Fps = 60;
// Handed to the audio encoder as the rate of the samples given to Sound. Nothing here resamples,
// so callers have to deliver at this rate.
constexpr int SampleRate = 48000;
constexpr int IoBufferBytes = 1 << 16;
// PCM has no frame size of its own: one packet a video frame.
constexpr size_t PcmPacketSamples = SampleRate / Fps;

// av_strerror fills the buffer for codes it does not know too, with a generic text, so the result
// can be shown as it is.
std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// The BT.709 studio-range Y, Cb, Cr of each standard color, for the H.264 frames.
struct YuvColor {
  // Y runs from 16 (black) to 235 (white); Cb and Cr center on 128, which means no color.
  int y, cb, cr;
};
// The divisors are 2 * (1 - 0.0722) and 2 * (1 - 0.2126), which bring b - y and r - y into -0.5 to
// 0.5 before the scaling by 224. Example: 0xAA0000 has r = 0.667 and y = 0.142, giving Y = 47, Cb
// = 111, Cr = 203. White gives 235, 128, 128.
std::array<YuvColor, 16> YuvColors() {
  std::array<YuvColor, 16> table{};
  for (size_t i = 0; i < table.size(); ++i) {
    const uint32_t rgb = machine::StandardColors[i];
    const double r = (rgb >> 16 & 0xFF) / 255.0, g = (rgb >> 8 & 0xFF) / 255.0, b = (rgb & 0xFF) / 255.0;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    table[i] = {static_cast<int>(std::lround(16 + 219 * y)),
                static_cast<int>(std::lround(128 + 224 * (b - y) / 1.8556)),
                static_cast<int>(std::lround(128 + 224 * (r - y) / 1.5748))};
  }
  return table;
}

#if LIBAVFORMAT_VERSION_MAJOR >= 61
using IoBytes = const uint8_t*;
#else
using IoBytes = uint8_t*;
#endif

}  // namespace

// Start comes first and must succeed; then Picture and Sound in turns, then Finish once. The first
// failure stays in error and makes the later calls return false. The Output is borrowed and must
// outlive the encoder.
class FfmpegEncoder final : public Encoder {
 public:
  FfmpegEncoder(Format video_format, Output& output) : format(video_format), out(output) {}
  // Also runs on an encoder whose Start stopped halfway: FFmpeg's free functions take null
  // pointers. The I/O buffer is freed through pb because FFmpeg may have replaced the one it was
  // given, and neither avio_context_free nor avformat_free_context frees it. The streams go with
  // the muxer. Nothing is written here; completing the file is Finish's work.
  ~FfmpegEncoder() override {
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    av_frame_free(&picture);
    av_frame_free(&sound);
    av_packet_free(&packet);
    av_packet_free(&repeat);
    if (muxer != nullptr) {
      if (muxer->pb != nullptr) av_freep(&muxer->pb->buffer);
      avio_context_free(&muxer->pb);
      avformat_free_context(muxer);
    }
  }

  bool Start();
  bool Picture(const uint8_t* indices, uint8_t background, bool same_as_before) override;
  bool Sound(const int16_t* samples, size_t count) override;
  bool Finish() override;
  const char* Error() const override { return error.c_str(); }

  bool OpenVideo();
  bool OpenAudio();
  void Paint(const uint8_t* indices, uint8_t background);
  void EncodeSound(bool last);
  bool Drain(AVCodecContext* codec, AVStream* stream, const AVFrame* frame);
  // Keeps the first failure, since later ones tend to be its consequences. Returns false so that
  // callers can write "return Fail(...)".
  bool Fail(const std::string& what, int code) {
    if (error.empty()) error = "--video: " + what + ": " + AvError(code);
    return false;
  }
  bool Ok() const { return error.empty(); }

  Format format;
  Output& out;
  std::string error;

  AVFormatContext* muxer = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* video_stream = nullptr;
  AVStream* audio_stream = nullptr;
  // Keeps the last painted screen between calls; Picture relies on that when a frame is the same
  // as before.
  AVFrame* picture = nullptr;
  AVFrame* sound = nullptr;
  // Shared by both codecs: the muxer takes over its contents on each write and leaves it blank for
  // the next packet.
  AVPacket* packet = nullptr;
  AVPacket* repeat = nullptr;  // the lossless format's last frame, sent again while the screen stays
  // Also the time stamp of the next frame, in 1/60 s.
  int64_t frames_sent = 0;
  std::vector<int16_t> samples;  // not yet encoded
  // Also the time stamp of the next sound frame, in 1/48000 s.
  int64_t samples_sent = 0;
  std::array<YuvColor, 16> yuv = YuvColors();
};

namespace {

// Write is all or nothing, so success reports the full size and failure becomes an I/O error that
// the muxer passes on.
int WriteBytes(void* opaque, IoBytes data, int size) {
  return static_cast<Output*>(opaque)->Write(data, static_cast<size_t>(size)) ? size : AVERROR(EIO);
}

int64_t SeekBytes(void* opaque, int64_t offset, int whence) {
  auto& w = *static_cast<Output*>(opaque);
  // AVSEEK_SIZE asks for the file's size and must not move the position, so this goes to the end
  // and back to where it was.
  if (whence & AVSEEK_SIZE) {
    const int64_t at = w.Seek(0, SEEK_CUR), end = w.Seek(0, SEEK_END);
    return at < 0 || end < 0 || w.Seek(at, SEEK_SET) < 0 ? AVERROR(EIO) : end;
  }
  // AVSEEK_FORCE is a flag of FFmpeg's own and is taken off, because Seek understands only lseek's
  // values.
  const int64_t at = w.Seek(offset, whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(EIO) : at;
}

// The muxer's second pass over its own file (the MP4 index moved to the front)
// reads it back through a reader of its own.
struct ReadBack {
  Output* writer;
  // A read position apart from the writer's: the muxer reads earlier parts while it goes on
  // writing the same file.
  int64_t at = 0;
};

int ReadBytes(void* opaque, uint8_t* data, int size) {
  auto& r = *static_cast<ReadBack*>(opaque);
  const int64_t n = r.writer->ReadAt(r.at, data, static_cast<size_t>(size));
  if (n < 0) return AVERROR(EIO);
  // FFmpeg wants the end of the file as AVERROR_EOF, not as a count of 0. A count smaller than
  // asked for is fine.
  if (n == 0) return AVERROR_EOF;
  r.at += n;
  return static_cast<int>(n);
}

// Moves only the reader's own position. The size query borrows the writer's position and puts it
// back; seeking relative to the end is refused.
int64_t SeekRead(void* opaque, int64_t offset, int whence) {
  auto& r = *static_cast<ReadBack*>(opaque);
  if (whence & AVSEEK_SIZE) {
    const int64_t at = r.writer->Seek(0, SEEK_CUR), end = r.writer->Seek(0, SEEK_END);
    return at < 0 || end < 0 || r.writer->Seek(at, SEEK_SET) < 0 ? AVERROR(EIO) : end;
  }
  whence &= ~AVSEEK_FORCE;
  if (whence == SEEK_SET)
    r.at = offset;
  else if (whence == SEEK_CUR)
    r.at += offset;
  else
    return AVERROR(EINVAL);
  return r.at;
}

// The muxer calls this to open its own output a second time. The name is ignored, as the one thing
// there is to read is the Output; opening for writing is refused.
int OpenReadBack(AVFormatContext* s, AVIOContext** pb, const char*, int flags, AVDictionary**) {
  if ((flags & AVIO_FLAG_WRITE) != 0) return AVERROR(EPERM);
  auto* writer = static_cast<Output*>(s->opaque);
  auto* buffer = static_cast<uint8_t*>(av_malloc(IoBufferBytes));
  // nothrow, because an exception must not pass through FFmpeg's C code.
  auto* state = new (std::nothrow) ReadBack{writer};
  *pb = buffer == nullptr || state == nullptr
            ? nullptr
            : avio_alloc_context(buffer, IoBufferBytes, 0, state, ReadBytes, nullptr, SeekRead);
  // Covers a failure of any of the three allocations; av_free and delete both accept null.
  if (*pb == nullptr) {
    av_free(buffer);
    delete state;
    return AVERROR(ENOMEM);
  }
  return 0;
}

// The counterpart of OpenReadBack: frees the ReadBack state, then the buffer, then the context.
// The Output itself stays open, as the muxer is still writing to it.
int CloseReadBack(AVFormatContext*, AVIOContext* pb) {
  if (pb == nullptr) return 0;
  delete static_cast<ReadBack*>(pb->opaque);
  av_freep(&pb->buffer);
  avio_context_free(&pb);
  return 0;
}

}  // namespace

// The order matters: the header describes both streams, so it is written after both encoders are
// open and their parameters copied. On failure the half-made parts are left to the destructor.
bool FfmpegEncoder::Start() {
  av_log_set_level(AV_LOG_QUIET);  // a failure is told in zemk-replay's one line
  const bool lossless = format == Format::Lossless;
  int code = avformat_alloc_output_context2(&muxer, nullptr, lossless ? "matroska" : "mp4", nullptr);
  if (code < 0) return Fail("no muxer", code);
  // Must come from av_malloc, since FFmpeg may free or reallocate the buffer itself.
  auto* buffer = static_cast<uint8_t*>(av_malloc(IoBufferBytes));
  if (buffer == nullptr) return Fail("memory", AVERROR(ENOMEM));
  // Without a seek callback FFmpeg treats the output as a stream and does not try to go back in
  // it.
  muxer->pb =
      avio_alloc_context(buffer, IoBufferBytes, 1, &out, nullptr, WriteBytes, out.Seekable() ? SeekBytes : nullptr);
  if (muxer->pb == nullptr) {
    // No context has taken the buffer yet, so the destructor would not find it.
    av_free(buffer);
    return Fail("memory", AVERROR(ENOMEM));
  }
  // OpenReadBack gets the Output from here.
  muxer->opaque = &out;
  muxer->io_open = OpenReadBack;
  muxer->io_close2 = CloseReadBack;
  packet = av_packet_alloc();
  repeat = av_packet_alloc();
  if (packet == nullptr || repeat == nullptr) return Fail("memory", AVERROR(ENOMEM));
  if (!OpenVideo() || !OpenAudio()) return false;

  AVDictionary* options = nullptr;
  if (!lossless)
    // A file: the index in front, so that a page plays it while it loads; a pipe: in fragments.
    av_dict_set(&options, "movflags", out.Seekable() ? "+faststart" : "+frag_keyframe+empty_moov+default_base_moof", 0);
  code = avformat_write_header(muxer, &options);
  // avformat_write_header leaves the options it did not use in the dictionary, so it is freed on
  // success and failure alike.
  av_dict_free(&options);
  if (code < 0) return Fail("cannot begin the file", code);
  return true;
}

bool FfmpegEncoder::OpenVideo() {
  const bool lossless = format == Format::Lossless;
  const AVCodec* codec = avcodec_find_encoder_by_name(lossless ? "ffv1" : "libx264");
  if (codec == nullptr) return Fail(lossless ? "no FFV1 encoder" : "no H.264 encoder", AVERROR_ENCODER_NOT_FOUND);
  video = avcodec_alloc_context3(codec);
  video_stream = avformat_new_stream(muxer, nullptr);
  picture = av_frame_alloc();
  if (video == nullptr || video_stream == nullptr || picture == nullptr) return Fail("memory", AVERROR(ENOMEM));
  video->width = ScreenWidth;
  video->height = ScreenHeight;
  video->sample_aspect_ratio = {1, 1};
  video->time_base = {1, Fps};
  video->framerate = {Fps, 1};
  video->thread_count = 0;  // as many as the machine has
  if (lossless) {
    // Every frame a key frame, so that a frame the same as the one before is its packet again.
    video->pix_fmt = AV_PIX_FMT_BGR0;
    video->gop_size = 1;
    // FFV1 version 3, which can cut a frame into slices that threads encode side by side.
    video->level = 3;
    // Slice threads add no delay, unlike frame threads: a frame's packet comes out of the same
    // Drain call. Picture needs this, or repeat would hold an older frame.
    video->thread_type = FF_THREAD_SLICE;
    av_opt_set(video->priv_data, "slices", "16", 0);
    av_opt_set(video->priv_data, "context", "1", 0);
    av_opt_set(video->priv_data, "coder", "range_def", 0);
  } else {
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    // At most 240 frames, or 4 seconds, between key frames. This bounds how far a player must
    // decode after a seek, and how long a fragment gets when writing to a pipe.
    video->gop_size = 4 * Fps;
    // These four describe the values YuvColors makes; change them together, or players show wrong
    // colors.
    video->color_range = AVCOL_RANGE_MPEG;
    video->colorspace = AVCOL_SPC_BT709;
    video->color_primaries = AVCOL_PRI_BT709;
    video->color_trc = AVCOL_TRC_BT709;
    av_opt_set(video->priv_data, "preset", "veryfast", 0);
    av_opt_set(video->priv_data, "tune", "animation", 0);
    av_opt_set(video->priv_data, "crf", "20", 0);
    av_opt_set(video->priv_data, "profile", "high", 0);
  }
  // Such containers keep the codec's headers once, at the front, instead of in the packets. The
  // flag has to be set before avcodec_open2.
  if (muxer->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int code = avcodec_open2(video, codec, nullptr);
  if (code < 0) return Fail("cannot open the video encoder", code);
  // After opening, because the codec headers to be copied exist only then.
  code = avcodec_parameters_from_context(video_stream->codecpar, video);
  if (code < 0) return Fail("video parameters", code);
  video_stream->time_base = video->time_base;
  video_stream->avg_frame_rate = video->framerate;
  picture->format = video->pix_fmt;
  picture->width = ScreenWidth;
  picture->height = ScreenHeight;
  // Allocates from the format and size set just above.
  code = av_frame_get_buffer(picture, 0);
  return code >= 0 || Fail("memory", code);
}

bool FfmpegEncoder::OpenAudio() {
  const bool lossless = format == Format::Lossless;
  const AVCodec* codec = avcodec_find_encoder_by_name(lossless ? "pcm_s16le" : "aac");
  if (codec == nullptr) return Fail("no audio encoder", AVERROR_ENCODER_NOT_FOUND);
  audio = avcodec_alloc_context3(codec);
  audio_stream = avformat_new_stream(muxer, nullptr);
  sound = av_frame_alloc();
  if (audio == nullptr || audio_stream == nullptr || sound == nullptr) return Fail("memory", AVERROR(ENOMEM));
  // FFmpeg's AAC encoder takes planar float; EncodeSound converts to whichever format is set here.
  audio->sample_fmt = lossless ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLTP;
  audio->sample_rate = SampleRate;
  audio->time_base = {1, SampleRate};
  av_channel_layout_default(&audio->ch_layout, 1);
  if (!lossless) {
    audio->bit_rate = 96'000;
    av_opt_set(audio->priv_data, "aac_coder", "fast", 0);  // the default search takes longer than the pictures
  }
  if (muxer->oformat->flags & AVFMT_GLOBALHEADER) audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // Opening also sets frame_size, which EncodeSound reads: 1024 for AAC, 0 for PCM.
  int code = avcodec_open2(audio, codec, nullptr);
  if (code < 0) return Fail("cannot open the audio encoder", code);
  code = avcodec_parameters_from_context(audio_stream->codecpar, audio);
  if (code < 0) return Fail("audio parameters", code);
  audio_stream->time_base = audio->time_base;
  return true;
}

// The screen into the encoder's picture: RGB as it is, or Y, Cb, Cr with the
// colors of each two-by-two square averaged.
void FfmpegEncoder::Paint(const uint8_t* indices, uint8_t background) {
  // The encoder may still hold a reference to the buffer of the frame before; this makes a copy in
  // that case, so that painting cannot change a frame already sent.
  int code = av_frame_make_writable(picture);
  if (code < 0) {
    Fail("memory", code);
    return;
  }
  // The masks keep both values inside the 16-color tables. The background replaces color 0 after
  // masking, so an index of 16 shows as background too.
  auto color = [&](int x, int y) {
    const int i = indices[y * ScreenWidth + x] & 15;
    return i == 0 ? background & 15 : i;
  };
  if (format == Format::Lossless) {
    for (int y = 0; y < ScreenHeight; ++y) {
      // BGR0 is the byte order of a 0x00RRGGBB word on a little-endian machine, so the table's
      // colors go in unchanged. Rows start linesize apart, which may be more than 640 * 4 bytes.
      auto* row = reinterpret_cast<uint32_t*>(picture->data[0] + y * picture->linesize[0]);
      for (int x = 0; x < ScreenWidth; ++x) row[x] = machine::StandardColors[static_cast<size_t>(color(x, y))];
    }
    return;
  }
  // Two rows and two columns at a time, which needs an even width and height.
  for (int y = 0; y < ScreenHeight; y += 2) {
    uint8_t* luma0 = picture->data[0] + y * picture->linesize[0];
    uint8_t* luma1 = luma0 + picture->linesize[0];
    uint8_t* cb = picture->data[1] + y / 2 * picture->linesize[1];
    uint8_t* cr = picture->data[2] + y / 2 * picture->linesize[2];
    for (int x = 0; x < ScreenWidth; x += 2) {
      const YuvColor& a = yuv[static_cast<size_t>(color(x, y))];
      const YuvColor& b = yuv[static_cast<size_t>(color(x + 1, y))];
      const YuvColor& c = yuv[static_cast<size_t>(color(x, y + 1))];
      const YuvColor& d = yuv[static_cast<size_t>(color(x + 1, y + 1))];
      luma0[x] = static_cast<uint8_t>(a.y);
      luma0[x + 1] = static_cast<uint8_t>(b.y);
      luma1[x] = static_cast<uint8_t>(c.y);
      luma1[x + 1] = static_cast<uint8_t>(d.y);
      // Adding 2 rounds to nearest: 128, 128, 128 and 111 sum to 495, and 497 / 4 gives 124.
      cb[x / 2] = static_cast<uint8_t>((a.cb + b.cb + c.cb + d.cb + 2) / 4);
      cr[x / 2] = static_cast<uint8_t>((a.cr + b.cr + c.cr + d.cr + 2) / 4);
    }
  }
}

// Sends a frame (nullptr: the end) and writes every packet the encoder has ready.
bool FfmpegEncoder::Drain(AVCodecContext* codec, AVStream* stream, const AVFrame* frame) {
  // The encoder cannot be full here, because the call before took out everything it had ready.
  int code = avcodec_send_frame(codec, frame);
  if (code < 0) return Fail("cannot encode", code);
  for (;;) {
    code = avcodec_receive_packet(codec, packet);
    // EAGAIN: it wants more input, perhaps without having given a packet for this frame yet. EOF:
    // it is empty after the end was sent.
    if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
    if (code < 0) return Fail("cannot encode", code);
    if (codec == video) {
      packet->duration = 1;
      if (format == Format::Lossless) {
        // av_packet_ref overwrites its target, so the old reference is dropped first. The data is
        // shared, not copied.
        av_packet_unref(repeat);
        if ((code = av_packet_ref(repeat, packet)) < 0) return Fail("memory", code);
      }
    }
    // The muxer may have chosen another time base when the header was written. Matroska counts
    // milliseconds: frames 1, 2 and 3 of 1/60 s become 17, 33 and 50.
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    // Holds packets back until both streams can be put in time order, so pictures and sound should
    // advance together.
    code = av_interleaved_write_frame(muxer, packet);
    if (code < 0) return Fail("cannot write", code);
  }
}

bool FfmpegEncoder::Picture(const uint8_t* indices, uint8_t background, bool same_as_before) {
  if (!Ok()) return false;
  // Counted for repeated frames too, so that the pictures keep pace with the sound.
  const int64_t pts = frames_sent++;
  if (same_as_before && format == Format::Lossless && repeat->size > 0) {
    int code = av_packet_ref(packet, repeat);
    if (code < 0) return Fail("memory", code);
    // The kept packet carries the times of the frame it was made for.
    packet->pts = packet->dts = pts;
    packet->duration = 1;
    av_packet_rescale_ts(packet, video->time_base, video_stream->time_base);
    packet->stream_index = video_stream->index;
    if ((code = av_interleaved_write_frame(muxer, packet)) < 0) return Fail("cannot write", code);
    return true;
  }
  if (!same_as_before || pts == 0) Paint(indices, background);  // else the picture is the screen's already
  picture->pts = pts;
  // Paint returns nothing; its failure shows in Ok().
  return Ok() && Drain(video, video_stream, picture);
}

// Takes any count; what does not fill a frame waits for the next call. With AAC's 1024 and 800
// samples a call, the first call encodes nothing, the second one frame, leaving 576.
bool FfmpegEncoder::Sound(const int16_t* from, size_t count) {
  samples.insert(samples.end(), from, from + count);
  EncodeSound(false);
  return Ok();
}

// Whole frames of the encoder's size; with last, what remains too.
void FfmpegEncoder::EncodeSound(bool last) {
  const size_t frame = audio->frame_size > 0 ? static_cast<size_t>(audio->frame_size) : PcmPacketSamples;
  size_t used = 0;
  // An encoder with a fixed frame size accepts a shorter frame only as its last one, so a
  // remainder is sent only when no more sound follows.
  while (Ok() && (samples.size() - used >= frame || (last && used < samples.size()))) {
    const size_t count = std::min(frame, samples.size() - used);
    // Set anew for each frame, since av_frame_unref below clears them; the encoder may keep the
    // old buffer.
    sound->nb_samples = static_cast<int>(count);
    sound->format = audio->sample_fmt;
    sound->sample_rate = audio->sample_rate;
    int code = av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
    if (code >= 0) code = av_frame_get_buffer(sound, 0);
    if (code < 0) {
      Fail("memory", code);
      break;
    }
    const int16_t* from = samples.data() + used;
    if (audio->sample_fmt == AV_SAMPLE_FMT_S16) {
      std::memcpy(sound->data[0], from, count * sizeof(int16_t));
    } else {
      // Mono, so the first plane is all there is. -32768 becomes -1.0 and 32767 just under 1.0.
      auto* to = reinterpret_cast<float*>(sound->data[0]);
      for (size_t i = 0; i < count; ++i) to[i] = static_cast<float>(from[i]) / 32768.0f;
    }
    sound->pts = samples_sent;
    samples_sent += static_cast<int64_t>(count);
    used += count;
    Drain(audio, audio_stream, sound);
    av_frame_unref(sound);
  }
  // Removed once after the loop, so that the remainder is moved a single time.
  samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(used));
}

// The remaining sound goes in before the encoders are told of the end, since they take no frames
// after it; the trailer follows the last packets. A failure skips the steps after it.
bool FfmpegEncoder::Finish() {
  EncodeSound(true);
  if (Ok()) Drain(video, video_stream, nullptr);
  if (Ok()) Drain(audio, audio_stream, nullptr);
  if (Ok()) {
    const int code = av_write_trailer(muxer);
    if (code < 0) Fail("cannot end the file", code);
  }
  // Hands what is left in the I/O buffer to the Output.
  if (Ok()) avio_flush(muxer->pb);
  return Ok();
}

}  // namespace replay::video

// The name must match MakeEncoderName, and extern "C" keeps it unmangled for the lookup. The
// caller owns the returned encoder and keeps the Output alive as long; error is written only when
// nullptr is returned.
extern "C" __attribute__((visibility("default"))) replay::video::Encoder* ZemkMakeVideoEncoder(
    replay::video::Format format, replay::video::Output* output, char* error, size_t error_size) {
  auto* encoder = new (std::nothrow) replay::video::FfmpegEncoder(format, *output);
  if (encoder == nullptr) {
    std::snprintf(error, error_size, "--video: out of memory");
    return nullptr;
  }
  if (!encoder->Start()) {
    // Copied before the delete, as Error() points into the encoder.
    std::snprintf(error, error_size, "%s", *encoder->Error() ? encoder->Error() : "--video: cannot make the video");
    delete encoder;
    return nullptr;
  }
  return encoder;
}
