// Preloaded into ZEMK by the pad measurement: once the game starts SDL's game
// controller side, a virtual game pad is plugged in and left alone, as a pad
// lying on the desk is. Each time SDL reads it is counted, and the count written
// to ZEMK_PAD_READS (a file) at every tenth read and at the end.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

long reads = 0;

void WriteReads() {
  const char* file = std::getenv("ZEMK_PAD_READS");
  if (file == nullptr) return;
  const std::string part = std::string(file) + ".part";  // replaced whole, never read half written
  if (FILE* f = std::fopen(part.c_str(), "w")) {
    std::fprintf(f, "%ld\n", reads);
    std::fclose(f);
    std::rename(part.c_str(), file);
  }
}

void SDLCALL Read(void*) {
  if (++reads % 10 == 0) WriteReads();
}

}  // namespace

extern "C" int SDL_InitSubSystem(Uint32 flags) {
  using Init = int (*)(Uint32);
  static const auto real = reinterpret_cast<Init>(dlsym(RTLD_NEXT, "SDL_InitSubSystem"));
  const int status = real(flags);
  if (status == 0 && (flags & SDL_INIT_GAMECONTROLLER) != 0) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = "ZEMK measurement pad";
    desc.Update = Read;
    if (SDL_JoystickAttachVirtualEx(&desc) < 0) std::fprintf(stderr, "no virtual pad: %s\n", SDL_GetError());
    std::atexit(WriteReads);
  }
  return status;
}
