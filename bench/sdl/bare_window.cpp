// The floor the desktop game is measured against: a bare SDL2 window of the game's
// size, made the way the game makes its window (window surface, no GPU renderer).
//   bare_window idle   shows a blue picture and waits for events
//   bare_window blit   redraws the whole picture 60 times a second
//   bare_window ... audio  also keeps an audio device open as the game opens its
//                          own (48 kHz mono, 1024 samples a callback), playing silence
// Titled ZEMK, so the same probes find it. Ends when the window is closed.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

void Draw(SDL_Window* window, uint32_t frame) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return;
  SDL_LockSurface(surface);
  const uint32_t color = SDL_MapRGB(surface->format, 0, 0, static_cast<Uint8>(0xAA - (frame & 0x0F)));
  for (int y = 0; y < surface->h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch);
    for (int x = 0; x < surface->w; ++x) row[x] = color;
  }
  SDL_UnlockSurface(surface);
  SDL_UpdateWindowSurface(window);
}

// Silence, as the game's callback gives while nothing sounds.
void Silence(void*, Uint8* stream, int len) { std::memset(stream, 0, static_cast<size_t>(len)); }

bool OpenAudio() {
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  want.callback = &Silence;
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device == 0) return false;
  SDL_PauseAudioDevice(device, 0);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool blit = argc > 1 && std::strcmp(argv[1], "blit") == 0;
  const bool audio = argc > 2 && std::strcmp(argv[2], "audio") == 0;
  SDL_SetMainReady();
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO | (audio ? SDL_INIT_AUDIO : 0)) != 0) {
    std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window =
      SDL_CreateWindow("ZEMK", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480, SDL_WINDOW_RESIZABLE);
  if (window == nullptr) {
    std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
    return 1;
  }
  if (audio && !OpenAudio()) {
    std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
    return 1;
  }
  Draw(window, 0);
  uint32_t frame = 0;
  const uint64_t ticks_per_frame = SDL_GetPerformanceFrequency() / 60;
  uint64_t next = SDL_GetPerformanceCounter() + ticks_per_frame;
  for (;;) {
    SDL_Event ev;
    if (blit) {
      while (SDL_PollEvent(&ev) != 0)
        if (ev.type == SDL_QUIT) return 0;
      Draw(window, ++frame);
      const uint64_t now = SDL_GetPerformanceCounter();
      if (next > now) SDL_Delay(static_cast<Uint32>((next - now) * 1000 / SDL_GetPerformanceFrequency()));
      next += ticks_per_frame;
    } else {
      if (SDL_WaitEvent(&ev) == 0) continue;
      if (ev.type == SDL_QUIT) return 0;
      if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_EXPOSED) Draw(window, 0);
    }
  }
}
