/*
 * Reads a video file through libav and gathers its stream facts, its sound as 16-bit samples and,
 * through a callback, its pictures as RGB. Packets are taken in file order and sent to one of two
 * decoders, each drained at once into the shared result, and both are flushed after the last
 * packet. A caller that wants only some pictures can decline the others before they are decoded,
 * which still counts them. Failures in opening or decoding are thrown as std::runtime_error, with
 * the libav objects released by their owners.
 */
#include "tests/tools/zemk-replay/video_decode.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace test {

namespace {

// The libav functions take the address of a pointer and null it; the by-value parameter gives them
// a copy to clear.
struct Closer {
  void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
  void operator()(AVFrame* f) const { av_frame_free(&f); }
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// Rounds before limiting: 255.4 gives 255, and 256 stays 255 where a bare cast would wrap to 0.
uint8_t Clamp(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0l, 255l)); }

// The result is packed 0xRRGGBB without row padding, while source rows are linesize bytes apart,
// which may be more than the width needs.
Image ToRgb(const AVFrame& f) {
  Image image;
  image.width = f.width;
  image.height = f.height;
  image.rgb.resize(static_cast<size_t>(f.width) * static_cast<size_t>(f.height));
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      uint32_t rgb = 0;
      if (f.format == AV_PIX_FMT_BGR0 || f.format == AV_PIX_FMT_BGRA) {
        // Bytes B, G, R, X read as a little-endian word are 0xXXRRGGBB; the mask drops the fourth.
        rgb = reinterpret_cast<const uint32_t*>(f.data[0] + y * f.linesize[0])[x] & 0xFFFFFF;
      } else if (f.format == AV_PIX_FMT_YUV420P) {
        // Video-range luma is stretched to full range: 16 becomes 0 and 235 becomes 255.
        const double l = (f.data[0][y * f.linesize[0] + x] - 16) * 255.0 / 219;
        // Chroma is centered on 128 and has half the resolution both ways, so each 2 by 2 block of
        // pixels shares one sample.
        const double cb = (f.data[1][y / 2 * f.linesize[1] + x / 2] - 128) * 255.0 / 224;
        const double cr = (f.data[2][y / 2 * f.linesize[2] + x / 2] - 128) * 255.0 / 224;
        // BT.709 weights. Green is solved from the luma sum, so red and blue must come first. Gray
        // stays gray: luma 126 with both chromas at 128 gives l = 128.08, red and blue 128, and
        // green (128.08 - 36.45) / 0.7152, again 128.
        const uint8_t r = Clamp(l + 1.5748 * cr), b = Clamp(l + 1.8556 * cb);
        const uint8_t g = Clamp((l - 0.2126 * r - 0.0722 * b) / 0.7152);
        rgb = uint32_t{r} << 16 | uint32_t{g} << 8 | b;
      } else {
        throw std::runtime_error(std::string("pictures of an unexpected format: ") +
                                 av_get_pix_fmt_name(static_cast<AVPixelFormat>(f.format)));
      }
      image.rgb[static_cast<size_t>(y * f.width + x)] = rgb;
    }
  return image;
}

}  // namespace

DecodedVideo DecodeVideo(const std::filesystem::path& path,
                         const std::function<void(uint64_t index, const Image& picture)>& on_picture,
                         const std::function<bool(uint64_t index)>& need) {
  // Builds the exception without throwing it, so each use reads as a throw where it happens.
  auto fail = [&](const std::string& why) { return std::runtime_error(path.string() + ": " + why); };
  AVFormatContext* opened = nullptr;
  if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0) throw fail("cannot open it");
  // Ownership starts only after a successful open; a failed one has already freed the context.
  std::unique_ptr<AVFormatContext, Closer> format(opened);
  if (avformat_find_stream_info(format.get(), nullptr) < 0) throw fail("no stream information");
  DecodedVideo v;
  v.container = format->iformat->name;
  if (format->duration != AV_NOPTS_VALUE) v.duration_s = static_cast<double>(format->duration) / AV_TIME_BASE;

  const int video_index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int audio_index = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (video_index < 0 || audio_index < 0) throw fail("not both a video and a sound stream");
  std::unique_ptr<AVCodecContext, Closer> decoders[2];
  const int indices[2] = {video_index, audio_index};
  for (int i = 0; i < 2; ++i) {
    const AVCodecParameters* par = format->streams[indices[i]]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (codec == nullptr) throw fail("no decoder");
    decoders[i].reset(avcodec_alloc_context3(codec));
    if (decoders[i] == nullptr) throw fail("no memory");
    // 0 lets libav choose the number of threads. Threaded decoders may hold pictures back, which
    // the flush at the end brings out.
    decoders[i]->thread_count = 0;
    if (avcodec_parameters_to_context(decoders[i].get(), par) < 0 ||
        avcodec_open2(decoders[i].get(), codec, nullptr) < 0)
      throw fail("cannot open its decoder");
  }
  const AVStream* video_stream = format->streams[video_index];
  v.video_codec = avcodec_get_name(video_stream->codecpar->codec_id);
  v.audio_codec = avcodec_get_name(format->streams[audio_index]->codecpar->codec_id);
  v.width = video_stream->codecpar->width;
  v.height = video_stream->codecpar->height;
  v.rate_num = video_stream->avg_frame_rate.num;
  v.rate_den = video_stream->avg_frame_rate.den;
  v.sample_rate = format->streams[audio_index]->codecpar->sample_rate;
  v.channels = format->streams[audio_index]->codecpar->ch_layout.nb_channels;

  std::unique_ptr<AVPacket, Closer> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, Closer> frame(av_frame_alloc());
  // One packet may yield no frame or several, so this takes frames until the decoder has none to
  // give.
  auto receive = [&](int which) {
    AVCodecContext* d = decoders[which].get();
    while (avcodec_receive_frame(d, frame.get()) == 0) {
      if (which == 0) {
        if (frame->best_effort_timestamp == AV_NOPTS_VALUE) throw fail("a picture without a time");
        const double s = static_cast<double>(frame->best_effort_timestamp) * av_q2d(video_stream->time_base);
        v.last_frame_s = std::max(v.last_frame_s, s);
        // Its index at the 60 frames a second of our videos.
        if (on_picture) on_picture(static_cast<uint64_t>(std::lround(s * 60)), ToRgb(*frame));
        ++v.frames;
      } else {
        // A float sample of 1.0 scales to 32768, one more than int16_t holds, and is limited to
        // 32767.
        for (int i = 0; i < frame->nb_samples; ++i) {
          if (frame->format == AV_SAMPLE_FMT_S16)
            v.sound.push_back(reinterpret_cast<const int16_t*>(frame->data[0])[i]);
          else if (frame->format == AV_SAMPLE_FMT_FLTP)
            v.sound.push_back(static_cast<int16_t>(std::clamp(
                std::lround(reinterpret_cast<const float*>(frame->data[0])[i] * 32768.0f), -32768l, 32767l)));
          else
            throw fail("sound of an unexpected format");
        }
      }
      av_frame_unref(frame.get());
    }
  };
  uint64_t video_packets = 0;
  while (av_read_frame(format.get(), packet.get()) >= 0) {
    // Packets of other streams get -1 and are dropped.
    const int which = packet->stream_index == video_index ? 0 : packet->stream_index == audio_index ? 1 : -1;
    if (which == 0 && need) {
      // Leaving packets out works only if no picture is built from another, so with need set every
      // video packet must be a key frame, wanted or not.
      if ((packet->flags & AV_PKT_FLAG_KEY) == 0) throw fail("a frame that is not a key frame");
      // The number counts video packets in file order, declined ones included, whereas
      // on_picture's index comes from the picture's time.
      if (!need(video_packets++)) {
        // A declined picture still adds to the count and the last time, so these do not depend on
        // what was asked for.
        ++v.frames;
        if (packet->pts != AV_NOPTS_VALUE)
          v.last_frame_s = std::max(v.last_frame_s, static_cast<double>(packet->pts) * av_q2d(video_stream->time_base));
        av_packet_unref(packet.get());
        continue;
      }
    }
    if (which >= 0) {
      if (avcodec_send_packet(decoders[which].get(), packet.get()) < 0) throw fail("a packet does not decode");
      // Draining after every send keeps room in the decoder; a full one would refuse the next
      // packet, which counts as a failure above.
      receive(which);
    }
    av_packet_unref(packet.get());
  }
  // A null packet marks the end of the stream and releases the frames still held inside each
  // decoder.
  for (int which = 0; which < 2; ++which) {
    avcodec_send_packet(decoders[which].get(), nullptr);
    receive(which);
  }
  return v;
}

}  // namespace test
