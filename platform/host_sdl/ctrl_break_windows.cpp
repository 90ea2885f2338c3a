/*
 * Turns a VK_CANCEL key-down message into a pushed SDL_KEYDOWN event with SDL's Cancel codes;
 * other messages pass without effect.
 */
#include "platform/host_sdl/ctrl_break.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <windows.h>

namespace sdl_host {

namespace {

void SDLCALL OnWindowsMessage(void*, void*, unsigned int message, Uint64 wparam, Sint64) {
  // With Alt held, Windows sends WM_SYSKEYDOWN instead.
  if ((message != WM_KEYDOWN && message != WM_SYSKEYDOWN) || wparam != VK_CANCEL) return;
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.timestamp = SDL_GetTicks();
  event.key.windowID = SDL_GetWindowID(SDL_GetKeyboardFocus());
  event.key.state = SDL_PRESSED;
  event.key.keysym.scancode = SDL_SCANCODE_CANCEL;
  event.key.keysym.sym = SDLK_CANCEL;
  event.key.keysym.mod = static_cast<Uint16>(SDL_GetModState());
  // SDL copies the event into its queue, so a local is enough.
  SDL_PushEvent(&event);
}

}  // namespace

void InstallCtrlBreakHook() { SDL_SetWindowsMessageHook(&OnWindowsMessage, nullptr); }

}  // namespace sdl_host
