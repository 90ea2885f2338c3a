// Ctrl+Break on Windows: the system sends it as the virtual key VK_CANCEL, which SDL
// reports under the scan code of Scroll Lock (Num Lock under wine), so the key router
// would never see it. A message hook, run before SDL handles each message, queues
// SDL's Cancel key ahead of SDL's own event; the router takes Cancel for Ctrl+Break.
// Linked into the Windows game only; it installs itself before main().
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <windows.h>

namespace {

void SDLCALL OnWindowsMessage(void*, void*, unsigned int message, Uint64 wparam, Sint64) {
  if ((message != WM_KEYDOWN && message != WM_SYSKEYDOWN) || wparam != VK_CANCEL) return;
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.timestamp = SDL_GetTicks();
  event.key.windowID = SDL_GetWindowID(SDL_GetKeyboardFocus());
  event.key.state = SDL_PRESSED;
  event.key.keysym.scancode = SDL_SCANCODE_CANCEL;
  event.key.keysym.sym = SDLK_CANCEL;
  event.key.keysym.mod = static_cast<Uint16>(SDL_GetModState());
  SDL_PushEvent(&event);
}

const bool HookInstalled = (SDL_SetWindowsMessageHook(&OnWindowsMessage, nullptr), true);

}  // namespace
