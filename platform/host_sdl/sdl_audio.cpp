#include "platform/host_sdl/sdl_audio.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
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
    Idle,     // not asked to open
    Opening,  // the opening thread is at work
    Playing,
    Failed,   // the opening failed and left SDL's audio shut down
    GivenUp,  // the opening took too long; its thread may still be inside SDL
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
  // The libraries' chatter while the device opens; lifted by whoever finishes first,
  // the opening or the game giving up on it.
  std::optional<QuietStderr> hush;
};

SdlAudio::SdlAudio(std::function<uint64_t()> now) : shared_(std::make_shared<Shared>(std::move(now))) {}

SdlAudio::~SdlAudio() { Close(); }

machine::SoundSink& SdlAudio::Sink() { return shared_->pump.Sink(); }

std::string SdlAudio::Error() const {
  std::lock_guard<std::mutex> guard(shared_->lock);
  return shared_->error;
}

void SdlAudio::Open(std::function<void()> opened) {
  {
    std::lock_guard<std::mutex> guard(shared_->lock);
    if (shared_->phase != Shared::Phase::Idle) return;
    shared_->phase = Shared::Phase::Opening;
  }
  open_deadline_ns_ = shared_->now() + OpenTimeoutNs;
  try {
    std::thread([shared = shared_, opened = std::move(opened)] {
      OpenDevice(shared, opened);
      SDL_TLSCleanup();  // SDL's per-thread data (its error text) of a thread it did not make
    }).detach();
  } catch (const std::system_error& e) {
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->phase = Shared::Phase::Failed;
    shared_->error = e.what();
  }
}

// The opening thread. It touches SDL only while the game waits for it: once the game
// has given up, a device that opens after all stays paused and is never closed.
void SdlAudio::OpenDevice(const std::shared_ptr<Shared>& shared, const std::function<void()>& opened) {
  {
    std::lock_guard<std::mutex> guard(shared->lock);
    if (shared->phase != Shared::Phase::Opening) return;
    shared->hush.emplace();
  }
  std::string error;
  SDL_AudioDeviceID device = 0;
  SDL_AudioSpec have{};
  const bool started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (!started) {
    error = SDL_GetError();
  } else {
    SDL_AudioSpec want{};
    want.freq = machine::SampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = BufferSamples;
    want.callback = &SdlAudio::Callback;
    want.userdata = shared.get();
    // No changes allowed: SDL converts to whatever the device takes.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) error = SDL_GetError();
  }
  // The renderer's filters take a few milliseconds: computed here, not on the game thread.
  if (device != 0) shared->pump.Prepare(have.samples);

  std::lock_guard<std::mutex> guard(shared->lock);
  shared->hush.reset();
  if (shared->phase != Shared::Phase::Opening) return;
  if (device == 0) {
    if (started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    shared->error = error;
    shared->phase = Shared::Phase::Failed;
  } else {
    shared->device = device;
    shared->last_callback_ns = shared->now();
    SDL_PauseAudioDevice(device, 0);
    shared->phase = Shared::Phase::Playing;
  }
  opened();
}

SdlAudio::State SdlAudio::Poll() {
  std::lock_guard<std::mutex> guard(shared_->lock);
  if (shared_->phase == Shared::Phase::Opening && shared_->now() >= open_deadline_ns_) {
    shared_->phase = Shared::Phase::GivenUp;
    shared_->error = "the device did not open within a second";
    shared_->hush.reset();
  }
  switch (shared_->phase) {
    case Shared::Phase::Opening: return State::Opening;
    case Shared::Phase::Playing: return State::Playing;
    default: return State::Failed;
  }
}

bool SdlAudio::Close() {
  if (closed_) return released_;
  closed_ = true;
  std::unique_lock<std::mutex> guard(shared_->lock);
  switch (shared_->phase) {
    case Shared::Phase::Opening:
      shared_->phase = Shared::Phase::GivenUp;
      shared_->hush.reset();
      released_ = false;
      break;
    case Shared::Phase::GivenUp: released_ = false; break;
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
          SDL_TLSCleanup();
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
