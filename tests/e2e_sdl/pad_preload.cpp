// Preloaded into ZEMK by the game pad test: once the game starts SDL's game
// controller side, a virtual game pad is plugged in, and a thread plays the commands
// the test writes to the named pipe ZEMK_TEST_PAD, one a line: "down B" and "up B"
// (an SDL controller button), "axis A VALUE", "unplug". Each change wakes SDL's
// event wait, as the watch on a real pad's device file does.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

SDL_Joystick* pad = nullptr;
int pad_index = -1;

void Wake() {
  SDL_Event ev{};
  ev.type = SDL_USEREVENT;
  SDL_PushEvent(&ev);
}

void Play(const char* fifo) {
  FILE* commands = std::fopen(fifo, "r");
  if (commands == nullptr) return;
  char line[128];
  while (std::fgets(line, sizeof line, commands) != nullptr) {
    int a = 0, b = 0;
    if (std::sscanf(line, "down %d", &a) == 1) {
      SDL_JoystickSetVirtualButton(pad, a, SDL_PRESSED);
    } else if (std::sscanf(line, "up %d", &a) == 1) {
      SDL_JoystickSetVirtualButton(pad, a, SDL_RELEASED);
    } else if (std::sscanf(line, "axis %d %d", &a, &b) == 2) {
      SDL_JoystickSetVirtualAxis(pad, a, static_cast<Sint16>(b));
    } else if (std::strncmp(line, "unplug", 6) == 0) {
      SDL_JoystickClose(pad);
      SDL_JoystickDetachVirtual(pad_index);
    }
    Wake();
  }
  std::fclose(commands);
}

}  // namespace

extern "C" int SDL_InitSubSystem(Uint32 flags) {
  using Init = int (*)(Uint32);
  static const auto real = reinterpret_cast<Init>(dlsym(RTLD_NEXT, "SDL_InitSubSystem"));
  const int status = real(flags);
  const char* fifo = std::getenv("ZEMK_TEST_PAD");
  if (status == 0 && (flags & SDL_INIT_GAMECONTROLLER) != 0 && fifo != nullptr && pad == nullptr) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = "ZEMK test pad";
    pad_index = SDL_JoystickAttachVirtualEx(&desc);
    pad = pad_index >= 0 ? SDL_JoystickOpen(pad_index) : nullptr;
    if (pad == nullptr) {
      std::fprintf(stderr, "no virtual pad: %s\n", SDL_GetError());
    } else {
      std::thread(Play, fifo).detach();
    }
  }
  return status;
}
