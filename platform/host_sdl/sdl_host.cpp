#include "platform/host_sdl/sdl_host.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/host_common/deadline_sleep.h"
#include "platform/host_common/screen_blit.h"
#include "platform/host_sdl/quiet_stderr.h"
#include "platform/host_sdl/sdl_audio.h"
#include "platform/host_sdl/sdl_gamepad.h"
#if defined(_WIN32)
#include "platform/host_sdl/ctrl_break.h"
#include "platform/host_sdl/message_wait.h"
#endif

namespace sdl_host {

namespace {

using machine::ScreenHeight;
using machine::ScreenWidth;

// SDL's stand-in video drivers draw nowhere; they count as a window only when asked for by name.
bool IsStandInVideo(const char* driver) {
  if (driver == nullptr) return true;
  const std::string name = driver;
  if (name != "offscreen" && name != "dummy" && name != "evdev") return false;
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  return asked == nullptr || name != asked;
}

host::KeyInput KeyInputOf(const SDL_KeyboardEvent& key) {
  host::KeyInput input;
  input.key = static_cast<host::UsbKey>(key.keysym.scancode);  // SDL's scancodes are USB usages
  input.down = key.type == SDL_KEYDOWN;
  input.repeat = key.repeat != 0;
  input.ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
  input.alt = (key.keysym.mod & KMOD_ALT) != 0;
  return input;
}

}  // namespace

class SdlHost::Frontend final : public host::Frontend {
 public:
  Frontend() = default;

  ~Frontend() override { Close(); }
  Frontend(const Frontend&) = delete;
  Frontend& operator=(const Frontend&) = delete;

  bool OpenWindow(const Options& options, std::string& error);
  // Closes the sound and the window; false when SDL's audio was left busy.
  bool Close();
  // Sound events go to the audio pump from now on; the device itself starts
  // opening after the first picture is shown, on a thread of its own, so that
  // neither the window nor the game waits for it. Events made meanwhile wait in
  // the pump's bounded queue; those older than the stream's latency when the
  // device starts all take effect at its first sample.
  void PrepareAudio(machine::Machine& m);
  SDL_Window* Window() const { return window_; }

  uint64_t NowNs() override { return clock_.NowNs(); }
  void PumpEvents(host::InputSink& sink) override;
  void WaitEvents(uint64_t deadline_ns) override;
  void SleepUntil(uint64_t deadline_ns) override { host::SleepUntil(clock_.SystemNs(deadline_ns)); }
  void Present(const machine::FrameBuffer& screen) override;
  bool NeedsRedraw() override { return full_redraw_; }
  uint64_t FrameNs() override { return frame_ns_; }
  void ToggleFullscreen() override;
  machine::TimeOfDay LocalTime() override;
  void MachineTimeBehind(int64_t ns) override { machine_behind_ns_.store(ns, std::memory_order_relaxed); }
  void Console(std::string_view line) override;

 private:
  void Handle(const SDL_Event& ev, host::InputSink& sink);
  void PresentThroughStaging(const machine::FrameBuffer& screen, SDL_Surface* surface, const host::Viewport& vp,
                             const host::ShownScreen::Rows& rows, bool full);

  void OpenAudio();
  // The game thread's look at an opening device: the warning and no sound when it failed.
  void CheckAudio();

  host::SteadyClock clock_;  // counts from the host's opening; read by the audio thread too
  std::atomic<int64_t> machine_behind_ns_{0};
  bool closed_ = false;
  SDL_Window* window_ = nullptr;
  bool video_started_ = false;
  std::unique_ptr<SdlGamepads> pads_;  // none when SDL's game controller side would not start
  std::optional<SdlAudio> audio_;
  bool audio_pending_ = false;
  bool audio_opening_ = false;
  bool audio_busy_ = false;  // SDL's audio is left to a device or an opening that does not answer
  machine::Machine* machine_ = nullptr;

  host::ShownScreen shown_;
  bool full_redraw_ = true;
  SDL_Surface* last_surface_ = nullptr;
  host::Viewport last_viewport_{};
  SDL_Surface* staging_ = nullptr;  // for window surfaces that are not 32 bits a pixel
  uint64_t frame_ns_ = 1'000'000'000 / 60;
};

bool SdlHost::Frontend::Close() {
  if (closed_) return !audio_busy_;
  closed_ = true;
  if (audio_ && !audio_->Close()) audio_busy_ = true;
  audio_.reset();
  pads_.reset();
  if (staging_ != nullptr) SDL_FreeSurface(staging_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // SDL's own shutdown would wait for an audio device that does not answer.
  if (!audio_busy_) SDL_Quit();
  return !audio_busy_;
}

void SdlHost::Frontend::Handle(const SDL_Event& ev, host::InputSink& sink) {
  if (pads_ && pads_->Handle(ev, sink)) return;
  switch (ev.type) {
    case SDL_QUIT: sink.Quit(); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: sink.Key(KeyInputOf(ev.key)); break;
    case SDL_WINDOWEVENT:
      switch (ev.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST: sink.FocusLost(); break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED: full_redraw_ = true; break;
        default: break;
      }
      break;
    default: break;
  }
}

void SdlHost::Frontend::PumpEvents(host::InputSink& sink) {
  if (audio_opening_) CheckAudio();
  if (pads_) pads_->Update();
  SDL_Event ev;
  while (SDL_PollEvent(&ev) != 0) Handle(ev, sink);
}

void SdlHost::Frontend::WaitEvents(uint64_t deadline_ns) {
  // An opening device that takes too long is given up on time, also while the game idles.
  if (audio_opening_) deadline_ns = std::min(deadline_ns, audio_->OpenDeadline());
  if (pads_ && pads_->MaxSleepNs() != UINT64_MAX) deadline_ns = std::min(deadline_ns, NowNs() + pads_->MaxSleepNs());
  if (deadline_ns == UINT64_MAX) {
    SDL_WaitEvent(nullptr);  // leaves the event in the queue for PumpEvents
    return;
  }
  const uint64_t now = NowNs();
  if (now >= deadline_ns) return;
#if defined(_WIN32)
  // SDL's timed wait sets a window timer there, which lasts 10 ms at least.
  if (!SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) WaitForMessages(deadline_ns - now);
#else
  // SDL waits in whole milliseconds; the rest of the time is slept precisely.
  const auto ms = static_cast<int>((deadline_ns - now) / host::Millisecond);
  if (ms > 0 && SDL_WaitEventTimeout(nullptr, ms) != 0) return;
  host::SleepUntil(clock_.SystemNs(deadline_ns));
#endif
}

void SdlHost::Frontend::ToggleFullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0u : static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
  full_redraw_ = true;
}

void SdlHost::Frontend::Present(const machine::FrameBuffer& screen) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;  // tried again at the next frame
  const host::Viewport vp = host::FitScreen(surface->w, surface->h);
  const bool full = full_redraw_ || surface != last_surface_ || !(vp == last_viewport_);
  if (full) shown_.Forget();
  const host::ShownScreen::Rows rows = shown_.Update(screen);
  full_redraw_ = false;
  last_surface_ = surface;
  last_viewport_ = vp;
  if (!full && rows.empty()) return;

  if (surface->format->BytesPerPixel == 4) {
    host::PixelColors colors{};
    for (size_t i = 0; i < colors.size(); ++i) {
      const uint32_t rgb = machine::StandardColors[i == 0 ? screen.background : i];
      colors[i] = SDL_MapRGB(surface->format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                             static_cast<Uint8>(rgb));
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
      full_redraw_ = true;
      return;
    }
    host::PixelTarget target{static_cast<uint32_t*>(surface->pixels), surface->pitch / 4, surface->w, surface->h};
    if (full) host::FillBorders(target, vp, SDL_MapRGB(surface->format, 0, 0, 0));
    host::DrawRows(screen, colors, target, vp, rows.first, rows.last);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  } else {
    PresentThroughStaging(screen, surface, vp, rows, full);
  }

  int status = 0;
  if (full) {
    status = SDL_UpdateWindowSurface(window_);
  } else {
    SDL_Rect r{vp.x, vp.y + rows.first * vp.scale, vp.width, (rows.last - rows.first + 1) * vp.scale};
    SDL_Rect bounds{0, 0, surface->w, surface->h};
    SDL_Rect clipped;
    if (SDL_IntersectRect(&r, &bounds, &clipped) == SDL_TRUE)
      status = SDL_UpdateWindowSurfaceRects(window_, &clipped, 1);
  }
  if (status != 0) full_redraw_ = true;
  if (audio_pending_) OpenAudio();
}

// Window surfaces of other depths: the rows at scale 1 into a 32-bit surface,
// then SDL's nearest-neighbour scaled blit does the conversion.
void SdlHost::Frontend::PresentThroughStaging(const machine::FrameBuffer& screen, SDL_Surface* surface,
                                              const host::Viewport& vp, const host::ShownScreen::Rows& rows,
                                              bool full) {
  if (staging_ == nullptr) {
    staging_ = SDL_CreateRGBSurfaceWithFormat(0, ScreenWidth, ScreenHeight, 32, SDL_PIXELFORMAT_RGB888);
    if (staging_ == nullptr) return;
  }
  host::PixelColors colors{};
  for (size_t i = 0; i < colors.size(); ++i) colors[i] = machine::StandardColors[i == 0 ? screen.background : i];
  host::PixelTarget target{static_cast<uint32_t*>(staging_->pixels), staging_->pitch / 4, ScreenWidth, ScreenHeight};
  host::DrawRows(screen, colors, target, host::Viewport{}, rows.first, rows.last);
  if (full) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_Rect src{0, rows.first, ScreenWidth, rows.last - rows.first + 1};
  SDL_Rect dst{vp.x, vp.y + rows.first * vp.scale, ScreenWidth * vp.scale, src.h * vp.scale};
  SDL_BlitScaled(staging_, &src, surface, &dst);
}

machine::TimeOfDay SdlHost::Frontend::LocalTime() {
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

void SdlHost::Frontend::Console(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

bool SdlHost::Frontend::OpenWindow(const Options& options, std::string& error) {
  SDL_SetMainReady();
#if defined(_WIN32)
  InstallCtrlBreakHook();
#endif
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
  video_started_ = true;
  if (IsStandInVideo(SDL_GetCurrentVideoDriver())) {
    error = "cannot open a window: no display found";
    return false;
  }
  SDL_Rect usable{0, 0, ScreenWidth, ScreenHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  const int scale = options.scale > 0 ? options.scale : host::OpeningScale(usable.w, usable.h);
  window_ = SDL_CreateWindow(options.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ScreenWidth * scale,
                             ScreenHeight * scale, SDL_WINDOW_RESIZABLE);
  if (window_ == nullptr) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, ScreenWidth, ScreenHeight);
  if (options.scale <= 0) {
    // With the window manager's frame known, make sure the whole window fits.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0) {
#if defined(_WIN32)
      // Windows' side and bottom borders are resize margins, drawn as a thin line or not
      // at all, that may lie past the desktop's edges as a maximized window's do (under
      // wine the X window manager draws the frame, if there is one); only the title bar
      // must fit beside the picture. Counted, they would halve the window on a screen
      // exactly as wide as the picture at the next scale (1280 x 1024).
      const int frame_width = 0, frame_height = top;
#else
      const int frame_width = left + right, frame_height = top + bottom;
#endif
      const int fitted = host::OpeningScale(usable.w, usable.h, frame_width, frame_height);
      if (fitted < scale) {
        SDL_SetWindowSize(window_, ScreenWidth * fitted, ScreenHeight * fitted);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
      }
    }
  }
  SDL_StopTextInput();  // the game reads keys, not text
  pads_ = SdlGamepads::Start();
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0) {
    frame_ns_ = 1'000'000'000 / static_cast<uint64_t>(mode.refresh_rate);
  }
  return true;
}

void SdlHost::Frontend::PrepareAudio(machine::Machine& m) {
  // The sound device plays machine time.
  audio_.emplace([this] {
    const int64_t t = static_cast<int64_t>(NowNs()) - machine_behind_ns_.load(std::memory_order_relaxed);
    return t < 0 ? uint64_t{0} : static_cast<uint64_t>(t);
  });
  machine_ = &m;
  m.AttachSound(&audio_->Sink());
  audio_pending_ = true;
}

void SdlHost::Frontend::OpenAudio() {
  audio_pending_ = false;
  audio_opening_ = true;
  // Wakes the game thread when the opening ends, so that a failure is told at once.
  audio_->Open([] {
    SDL_Event ev{};
    ev.type = SDL_USEREVENT;
    SDL_PushEvent(&ev);
  });
}

void SdlHost::Frontend::CheckAudio() {
  const SdlAudio::State state = audio_->Poll();
  if (state == SdlAudio::State::Opening) return;
  audio_opening_ = false;
  if (state == SdlAudio::State::Playing) return;
  std::fprintf(stderr, "ZEMK: no sound device, the game runs silently (%s)\n", audio_->Error().c_str());
  machine_->AttachSound(nullptr);
  if (!audio_->Close()) audio_busy_ = true;
  audio_.reset();
}

std::unique_ptr<SdlHost> SdlHost::Open(machine::Machine& machine, const Options& options, std::string& error) {
  auto frontend = std::make_unique<Frontend>();
  if (!frontend->OpenWindow(options, error)) return nullptr;
  if (options.audio) frontend->PrepareAudio(machine);
  auto sdl = std::unique_ptr<SdlHost>(new SdlHost(std::move(frontend)));
  sdl->host_ = std::make_unique<host::RealTimeHost>(machine, *sdl->frontend_);
  return sdl;
}

SdlHost::SdlHost(std::unique_ptr<Frontend> frontend) : frontend_(std::move(frontend)) {}

SdlHost::~SdlHost() { Close(); }

bool SdlHost::Close() {
  machine::TheMachine().AttachSound(nullptr);
  host_.reset();
  return frontend_->Close();
}

void CloseAndExit(std::unique_ptr<SdlHost> host, int code) {
  if (host && !host->Close()) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
  }
  host.reset();
  std::exit(code);
}

host::RealTimeHost& SdlHost::host() { return *host_; }
host::Frontend& SdlHost::frontend() { return *frontend_; }
uint64_t SdlHost::WallNs() const { return frontend_->NowNs(); }
SDL_Window* SdlHost::Window() const { return frontend_->Window(); }

}  // namespace sdl_host
