#include "platform/host_sdl/sdl_audio.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/host_sdl/quiet_stderr.h"

namespace sdl_host {

namespace {
// 21 ms a callback: the thread wakes 47 times a second, also while all is silent.
constexpr int BufferSamples = 1024;
}  // namespace

struct SdlAudio::Shared {
  explicit Shared(std::function<uint64_t()> clock) : now(std::move(clock)) {}

  enum class Phase {
    Idle,  // not asked to open
    Playing,
    Failed,   // the opening failed and left SDL's audio shut down
    Closing,  // the closing thread is at work
    Closed,   // closed and left to SDL to shut down
    Stalled,  // left open: its thread does not come back
  };

  const std::function<uint64_t()> now;
  host::AudioPump pump;
  std::atomic<uint64_t> last_callback_ns{0};

  std::mutex lock;  // guards what follows
  std::condition_variable changed;
  Phase phase = Phase::Idle;
  SDL_AudioDeviceID device = 0;
  std::string error;
};

SdlAudio::SdlAudio(std::function<uint64_t()> now) : shared_(std::make_shared<Shared>(std::move(now))) {}

SdlAudio::~SdlAudio() { Close(); }

machine::SoundSink& SdlAudio::Sink() { return shared_->pump.Sink(); }

std::string SdlAudio::Error() const {
  std::lock_guard<std::mutex> guard(shared_->lock);
  return shared_->error;
}

bool SdlAudio::Open() {
  QuietStderr hush;
  std::lock_guard<std::mutex> guard(shared_->lock);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    shared_->error = SDL_GetError();
    shared_->phase = Shared::Phase::Failed;
    return false;
  }
  SDL_AudioSpec want{};
  SDL_AudioSpec have{};
  want.freq = machine::SampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = BufferSamples;
  want.callback = &SdlAudio::Callback;
  want.userdata = shared_.get();
  // No changes allowed: SDL converts to whatever the device takes.
  shared_->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (shared_->device == 0) {
    shared_->error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    shared_->phase = Shared::Phase::Failed;
    return false;
  }
  shared_->pump.Prepare(have.samples);
  shared_->last_callback_ns = shared_->now();
  SDL_PauseAudioDevice(shared_->device, 0);
  shared_->phase = Shared::Phase::Playing;
  return true;
}

bool SdlAudio::Close() {
  if (closed_) return released_;
  closed_ = true;
  std::unique_lock<std::mutex> guard(shared_->lock);
  switch (shared_->phase) {
    case Shared::Phase::Playing: {
      // Waits only for a callback under way (which never blocks); none comes after.
      SDL_PauseAudioDevice(shared_->device, 1);
      if (shared_->now() > shared_->last_callback_ns + StallNs) {
        shared_->phase = Shared::Phase::Stalled;
        released_ = false;
        break;
      }
      // The device may stall just now: its close is waited for a short while only.
      shared_->phase = Shared::Phase::Closing;
      try {
        std::thread([shared = shared_] {
          SDL_CloseAudioDevice(shared->device);
          std::lock_guard<std::mutex> closed(shared->lock);
          shared->phase = Shared::Phase::Closed;
          shared->changed.notify_all();
        }).detach();
      } catch (const std::system_error&) {
        shared_->phase = Shared::Phase::Stalled;  // left open, as a stalled one
        released_ = false;
        break;
      }
      released_ = shared_->changed.wait_for(guard, std::chrono::nanoseconds(CloseTimeoutNs),
                                            [this] { return shared_->phase == Shared::Phase::Closed; });
      if (released_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
      break;
    }
    default: break;  // never opened, or failed and shut down
  }
  return released_;
}

void SdlAudio::Callback(void* user, uint8_t* stream, int len) {
  auto* shared = static_cast<Shared*>(user);
  const uint64_t now = shared->now();
  shared->pump.Fill(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / sizeof(int16_t),
                    static_cast<int64_t>(now));
  shared->last_callback_ns.store(now, std::memory_order_relaxed);
}

}  // namespace sdl_host
