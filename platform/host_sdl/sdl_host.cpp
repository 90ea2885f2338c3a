#include "platform/host_sdl/sdl_host.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <string>
#include <thread>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>
#endif

#include "platform/host_sdl/key_map.h"
#include "platform/host_sdl/pacing.h"
#include "platform/host_sdl/screen_blit.h"
#include "platform/machine/sound_render.h"

namespace sdl_host {

namespace {

using machine::ScreenHeight;
using machine::ScreenWidth;

// Key events reach the keyboard controller no faster than a PC keyboard's serial
// line sends them, so that a press and its release that SDL reports together are
// still two events the game can see one after the other.
constexpr uint64_t kKeySpacingNs = 2 * kMillisecond;
// A game that only polls sleeps at most this long before looking again.
constexpr uint64_t kMaxBlockNs = 100 * kMillisecond;
constexpr int kAudioBufferSamples = 512;
constexpr int64_t kAudioLatencyNs = 30 * static_cast<int64_t>(kMillisecond);
constexpr int64_t kAudioToleranceNs = 8 * static_cast<int64_t>(kMillisecond);
constexpr int64_t kAudioMarginNs = 15 * static_cast<int64_t>(kMillisecond);

// A key event waiting to reach the keyboard.
struct PendingKey {
  enum Kind { Key, Break, ReleaseAll };
  Kind kind = Key;
  machine::KeyCode key{};
  bool down = false;
  bool repeat = false;
};

// Keeps what libraries print on standard error while they look for devices (the
// sound library's probing of absent cards, the display libraries' complaints) off
// the terminal, so that a missing device gives the one line this host prints.
class QuietStderr {
 public:
  QuietStderr() {
#if defined(__unix__) || defined(__APPLE__)
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
#endif
  }
  ~QuietStderr() {
#if defined(__unix__) || defined(__APPLE__)
    if (saved_ >= 0) {
      std::fflush(stderr);
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
#endif
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

// SDL's stand-in video drivers draw nowhere; they count as a window only when asked for by name.
bool IsStandInVideo(const char* driver) {
  if (driver == nullptr) return true;
  const std::string name = driver;
  if (name != "offscreen" && name != "dummy" && name != "evdev") return false;
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  return asked == nullptr || name != asked;
}

int CeilMs(uint64_t ns) { return static_cast<int>((ns + kMillisecond - 1) / kMillisecond); }

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

struct SdlHost::Impl {
  explicit Impl(machine::Machine& machine)
      : m(machine), origin(std::chrono::steady_clock::now()),
        audio_clock(machine::SampleRate, kAudioLatencyNs, kAudioToleranceNs) {}

  machine::Machine& m;
  const std::chrono::steady_clock::time_point origin;
  SDL_Window* window = nullptr;
  bool video_started = false;

  PollPacer pacer;
  KeyRouter router;
  std::deque<PendingKey> keys;
  uint64_t next_key_ns = 0;
  bool quit = false;
  bool in_due = false;

  // Presentation.
  ShownScreen shown;
  bool full_redraw = true;
  uint64_t presented_changes = 0;
  bool presented_once = false;
  uint64_t last_present_ns = 0;
  uint64_t frame_ns = 1'000'000'000 / 60;
  SDL_Surface* last_surface = nullptr;
  Viewport last_viewport{};
  SDL_Surface* staging = nullptr;  // for window surfaces that are not 32 bits a pixel

  // Sound: the queue is filled by the game thread, the rest belongs to the audio callback.
  SDL_AudioDeviceID audio = 0;
  bool audio_started = false;
  machine::SoundEventQueue sound_queue;
  machine::SoundRenderer renderer;
  AudioClock audio_clock;
  QuietWatch quiet{machine::SampleRate / 4};

  uint64_t Wall() const {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - origin).count());
  }

  void CheckQuit() const {
    if (quit) throw machine::ProgramExit{255};  // the window was closed
  }

  void HandleEvent(const SDL_Event& ev) {
    switch (ev.type) {
      case SDL_QUIT:
        quit = true;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        KeyInput input{ev.key.keysym.scancode, ev.type == SDL_KEYDOWN, ev.key.repeat != 0, ev.key.keysym.mod};
        KeyAction action = router.Route(input);
        switch (action.kind) {
          case KeyAction::Key:
            keys.push_back({PendingKey::Key, action.key, action.down, action.repeat});
            break;
          case KeyAction::CtrlBreak:
            keys.push_back({PendingKey::Break, {}, false, false});
            break;
          case KeyAction::ToggleFullscreen: {
            const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
            SDL_SetWindowFullscreen(window, full ? 0u : static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
            full_redraw = true;
            break;
          }
          case KeyAction::None:
            break;
        }
        break;
      }
      case SDL_WINDOWEVENT:
        switch (ev.window.event) {
          case SDL_WINDOWEVENT_FOCUS_LOST:
            // No key stays down while the window cannot hear its release.
            router.Reset();
            keys.push_back({PendingKey::ReleaseAll, {}, false, false});
            break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESIZED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_MAXIMIZED:
          case SDL_WINDOWEVENT_RESTORED:
            full_redraw = true;
            break;
          default:
            break;
        }
        break;
      default:
        break;
    }
  }

  void PumpEvents() {
    SDL_Event ev;
    while (SDL_PollEvent(&ev) != 0) HandleEvent(ev);
  }

  void DeliverKeys(uint64_t wall) {
    while (!keys.empty() && wall >= next_key_ns) {
      const PendingKey k = keys.front();
      keys.pop_front();
      switch (k.kind) {
        case PendingKey::Key:
          if (k.down) m.keyboard.KeyDown(k.key, k.repeat);
          else m.keyboard.KeyUp(k.key);
          break;
        case PendingKey::Break:
          m.keyboard.CtrlBreak();
          break;
        case PendingKey::ReleaseAll:
          m.keyboard.ReleaseAll();
          break;
      }
      m.NoteActivity();
      next_key_ns = wall + kKeySpacingNs;
    }
  }

  bool NeedsPresent() const { return full_redraw || !presented_once || m.screen.changes != presented_changes; }
  uint64_t PresentDueAt() const { return presented_once ? last_present_ns + frame_ns : 0; }

  // The earliest time something is due without a new event: a frame or a key; UINT64_MAX if none.
  uint64_t NextDue() const {
    uint64_t due = UINT64_MAX;
    if (NeedsPresent()) due = PresentDueAt();
    if (!keys.empty()) due = std::min(due, next_key_ns);
    return due;
  }

  void MaybePresent(uint64_t wall) {
    if (NeedsPresent() && wall >= PresentDueAt()) Present(wall);
  }

  // Everything a poll or wait does for the window, once a service interval.
  void Service(uint64_t wall) {
    PumpEvents();
    DeliverKeys(wall);
    MaybePresent(wall);
  }

  void Present(uint64_t wall) {
    last_present_ns = wall;
    presented_once = true;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) return;  // tried again at the next frame
    const Viewport vp = FitScreen(surface->w, surface->h);
    const bool full = full_redraw || surface != last_surface || !(vp == last_viewport);
    if (full) shown.Forget();
    const ShownScreen::Rows rows = shown.Update(m.screen);
    presented_changes = m.screen.changes;
    full_redraw = false;
    last_surface = surface;
    last_viewport = vp;
    if (!full && rows.empty()) return;

    if (surface->format->BytesPerPixel == 4) {
      PixelColours colours{};
      for (size_t i = 0; i < colours.size(); ++i) {
        const uint32_t rgb = machine::StandardColours[i == 0 ? m.screen.background : i];
        colours[i] = SDL_MapRGB(surface->format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                                static_cast<Uint8>(rgb));
      }
      if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        full_redraw = true;
        return;
      }
      PixelTarget target{static_cast<uint32_t*>(surface->pixels), surface->pitch / 4, surface->w, surface->h};
      if (full) FillBorders(target, vp, SDL_MapRGB(surface->format, 0, 0, 0));
      DrawRows(m.screen, colours, target, vp, rows.first, rows.last);
      if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    } else {
      PresentThroughStaging(surface, vp, rows, full);
    }

    int status = 0;
    if (full) {
      status = SDL_UpdateWindowSurface(window);
    } else {
      SDL_Rect r{vp.x, vp.y + rows.first * vp.scale, vp.width, (rows.last - rows.first + 1) * vp.scale};
      SDL_Rect bounds{0, 0, surface->w, surface->h};
      SDL_Rect clipped;
      if (SDL_IntersectRect(&r, &bounds, &clipped) == SDL_TRUE) status = SDL_UpdateWindowSurfaceRects(window, &clipped, 1);
    }
    if (status != 0) full_redraw = true;
  }

  // Window surfaces of other depths: the rows at scale 1 into a 32-bit surface,
  // then SDL's nearest-neighbour scaled blit does the conversion.
  void PresentThroughStaging(SDL_Surface* surface, const Viewport& vp, const ShownScreen::Rows& rows, bool full) {
    if (staging == nullptr) {
      staging = SDL_CreateRGBSurfaceWithFormat(0, ScreenWidth, ScreenHeight, 32, SDL_PIXELFORMAT_RGB888);
      if (staging == nullptr) return;
    }
    PixelColours colours{};
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = machine::StandardColours[i == 0 ? m.screen.background : i];
    PixelTarget target{static_cast<uint32_t*>(staging->pixels), staging->pitch / 4, ScreenWidth, ScreenHeight};
    DrawRows(m.screen, colours, target, Viewport{}, rows.first, rows.last);
    if (full) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_Rect src{0, rows.first, ScreenWidth, rows.last - rows.first + 1};
    SDL_Rect dst{vp.x, vp.y + rows.first * vp.scale, ScreenWidth * vp.scale, src.h * vp.scale};
    SDL_BlitScaled(staging, &src, surface, &dst);
  }

  // The game only polls: sleep until an event arrives or a frame or key is due.
  void Block() {
    uint64_t wall = Wall();
    DeliverKeys(wall);
    MaybePresent(wall);
    const uint64_t wake = std::min(NextDue(), wall + kMaxBlockNs);
    if (wake > wall) {
      SDL_Event ev;
      if (SDL_WaitEventTimeout(&ev, CeilMs(wake - wall)) != 0) {
        HandleEvent(ev);
        PumpEvents();
      }
      wall = Wall();
      DeliverKeys(wall);
      MaybePresent(wall);
    }
    pacer.Serviced(wall);
    m.AdvanceTo(wall);
  }

  void Wait(uint64_t ns) {
    pacer.OnWait();
    CheckQuit();
    const uint64_t target = std::max(m.Now(), Wall()) + ns;
    for (;;) {
      uint64_t wall = Wall();
      if (wall >= target) break;
      if (pacer.ServiceDue(wall)) PumpEvents();
      DeliverKeys(wall);
      MaybePresent(wall);
      CheckQuit();
      wall = Wall();
      if (wall >= target) break;
      const uint64_t sleep = SleepBeforeTarget(wall, target, NextDue());
      if (sleep == 0) {
        if (target - wall > kSpinNs) continue;  // something is due right now
        while (Wall() < target) CpuRelax();
        break;
      }
      if (sleep >= kMillisecond) {
        SDL_Event ev;
        if (SDL_WaitEventTimeout(&ev, static_cast<int>(sleep / kMillisecond)) != 0) {
          HandleEvent(ev);
          PumpEvents();
        }
        pacer.Serviced(Wall());
      } else {
        std::this_thread::sleep_for(std::chrono::nanoseconds(sleep));
      }
    }
    m.AdvanceTo(target);
  }

  static void AudioCallback(void* user, Uint8* stream, int len) {
    auto* self = static_cast<Impl*>(user);
    auto* out = reinterpret_cast<int16_t*>(stream);
    const size_t count = static_cast<size_t>(len) / sizeof(int16_t);
    const uint64_t rendered = self->renderer.RenderedSamples();
    self->audio_clock.Sync(static_cast<int64_t>(self->Wall()), rendered);
    bool queued = false;
    machine::SoundEvent event;
    while (self->sound_queue.Pop(event)) {
      event.time_ns = self->audio_clock.StreamTime(event.time_ns);
      self->renderer.Queue(event);
      queued = true;
    }
    const bool events_ahead =
        queued || self->audio_clock.LastStreamNs() >= static_cast<uint64_t>(self->audio_clock.SamplesToNs(rendered));
    if (self->quiet.Quiet() && !events_ahead) {
      // Nothing sounds and nothing is due: silence, without running the chip.
      std::fill(out, out + count, int16_t{0});
      self->audio_clock.Skipped(count);
      return;
    }
    self->renderer.Render(out, count);
    self->quiet.Rendered(out, count);
  }

  bool OpenWindow(const Options& options, std::string& error) {
    SDL_SetMainReady();
    // A plain blit to the window: no GPU texture behind the window surface.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    int status = 0;
    {
      QuietStderr hush;
      status = SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    if (status != 0) {
      error = std::string("cannot open a window: ") + SDL_GetError();
      return false;
    }
    video_started = true;
    if (IsStandInVideo(SDL_GetCurrentVideoDriver())) {
      error = "cannot open a window: no display found";
      return false;
    }
    SDL_Rect usable{0, 0, ScreenWidth, ScreenHeight};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    const int scale = options.scale > 0 ? options.scale : OpeningScale(usable.w, usable.h);
    window = SDL_CreateWindow(options.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ScreenWidth * scale,
                              ScreenHeight * scale, SDL_WINDOW_RESIZABLE);
    if (window == nullptr) {
      error = std::string("cannot open a window: ") + SDL_GetError();
      return false;
    }
    SDL_SetWindowMinimumSize(window, ScreenWidth, ScreenHeight);
    if (options.scale <= 0) {
      // With the window manager's frame known, make sure the whole window fits.
      int top = 0, left = 0, bottom = 0, right = 0;
      if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0) {
        const int fitted = OpeningScale(usable.w, usable.h, left + right, top + bottom);
        if (fitted < scale) {
          SDL_SetWindowSize(window, ScreenWidth * fitted, ScreenHeight * fitted);
          SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
      }
    }
    SDL_StopTextInput();  // the game reads keys, not text
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window);
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0) {
      frame_ns = 1'000'000'000 / static_cast<uint64_t>(mode.refresh_rate);
    }
    return true;
  }

  void OpenAudio() {
    QuietStderr hush;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      Warn();
      return;
    }
    audio_started = true;
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = machine::SampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kAudioBufferSamples;
    want.callback = &Impl::AudioCallback;
    want.userdata = this;
    // No changes allowed: SDL converts to whatever the device takes.
    audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio == 0) {
      Warn();
      return;
    }
    // The stream runs behind machine time by the latency plus whatever one callback
    // renders ahead, so that every event is queued before its sample is rendered.
    const int64_t buffer_ns = static_cast<int64_t>(have.samples) * 1'000'000'000 / machine::SampleRate;
    audio_clock = AudioClock(machine::SampleRate, std::max(kAudioLatencyNs, buffer_ns + kAudioMarginNs),
                             kAudioToleranceNs);
    m.AttachSound(&sound_queue);
    SDL_PauseAudioDevice(audio, 0);
  }

  // After the quiet stretch: the one line about the missing sound.
  void Warn() { audio_warning = std::string("ZEMK: no sound device, the game runs silently (") + SDL_GetError() + ")"; }
  std::string audio_warning;

  ~Impl() {
    if (audio != 0) {
      SDL_CloseAudioDevice(audio);
      m.AttachSound(nullptr);
    }
    if (audio_started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (staging != nullptr) SDL_FreeSurface(staging);
    if (window != nullptr) SDL_DestroyWindow(window);
    if (video_started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
  }
};

std::unique_ptr<SdlHost> SdlHost::Open(machine::Machine& machine, const Options& options, std::string& error) {
  auto impl = std::make_unique<Impl>(machine);
  if (!impl->OpenWindow(options, error)) return nullptr;
  if (options.audio) {
    impl->OpenAudio();
    if (!impl->audio_warning.empty()) std::fprintf(stderr, "%s\n", impl->audio_warning.c_str());
  }
  return std::unique_ptr<SdlHost>(new SdlHost(std::move(impl)));
}

// Machine time starts with the wall clock, and every machine time step brings it
// up to the wall clock (OnDue), so that sound events carry the time they happen.
void SdlHost::Begin() {
  impl_->m.AdvanceTo(impl_->Wall());
  impl_->m.SetNextDue(0);
}

// What the game drew last stays on display, as on the PC, until the window goes
// (the quit prompt's Y clears the screen black just before the end).
void SdlHost::End() { PresentNow(); }

SdlHost::SdlHost(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SdlHost::~SdlHost() = default;

uint64_t SdlHost::WallNs() const { return impl_->Wall(); }
SDL_Window* SdlHost::Window() const { return impl_->window; }
bool SdlHost::HasAudio() const { return impl_->audio != 0; }

void SdlHost::Service() { impl_->Service(impl_->Wall()); }

void SdlHost::PresentNow() {
  Impl& d = *impl_;
  if (d.NeedsPresent()) d.Present(d.Wall());
}

void SdlHost::OnPoll(uint64_t) {
  Impl& d = *impl_;
  const uint64_t wall = d.Wall();
  d.m.AdvanceTo(wall);
  const PollPacer::Decision decision = d.pacer.OnPoll(d.m.Activity(), wall);
  if (decision.service) {
    d.Service(wall);
  } else {
    d.MaybePresent(wall);  // a frame that came due while the game draws
  }
  d.CheckQuit();
  if (decision.block) {
    d.Block();
    d.CheckQuit();
  }
}

void SdlHost::Wait(uint64_t ns) { impl_->Wait(ns); }

void SdlHost::OnDue() {
  Impl& d = *impl_;
  if (d.in_due) return;
  d.in_due = true;
  d.m.AdvanceTo(d.Wall());
  d.in_due = false;
}

machine::TimeOfDay SdlHost::Clock() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &t);
#else
  localtime_r(&t, &local);
#endif
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms / 10)};
}

void SdlHost::Console(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace sdl_host
