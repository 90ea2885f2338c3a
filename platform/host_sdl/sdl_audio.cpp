#include "platform/host_sdl/sdl_audio.h"

#include <SDL.h>

#include <utility>

#include "platform/host_sdl/quiet_stderr.h"

namespace sdl_host {

namespace {
// 21 ms a callback: the thread wakes 47 times a second, also while all is silent.
constexpr int BufferSamples = 1024;
}  // namespace

SdlAudio::SdlAudio(std::function<uint64_t()> now) : now_(std::move(now)) {}

bool SdlAudio::Open() {
  QuietStderr hush;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error_ = SDL_GetError();
    return false;
  }
  started_ = true;
  SDL_AudioSpec want{};
  SDL_AudioSpec have{};
  want.freq = machine::SampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = BufferSamples;
  want.callback = &SdlAudio::Callback;
  want.userdata = this;
  // No changes allowed: SDL converts to whatever the device takes.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    error_ = SDL_GetError();
    return false;
  }
  pump_.Prepare(have.samples);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

SdlAudio::~SdlAudio() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::Callback(void* user, uint8_t* stream, int len) {
  auto* self = static_cast<SdlAudio*>(user);
  self->pump_.Fill(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / sizeof(int16_t),
                   static_cast<int64_t>(self->now_()));
}

}  // namespace sdl_host
