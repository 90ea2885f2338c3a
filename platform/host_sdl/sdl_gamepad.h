// Game pads on the desktop: every pad SDL can map as a game controller, opened
// when it comes (also while the game runs), its buttons and axes fed to the shared
// pad map, let go of when it goes. Joysticks SDL cannot map are left alone.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/host_common/frontend.h"
#include "platform/host_common/gamepad.h"

namespace sdl_host {

class PadWake;

class SdlGamepads {
 public:
  // Starts SDL's game controller side; nullptr when it cannot (the game then runs
  // without pads). SDL is told to read the pads only when asked (Update), since
  // its event wait would otherwise poll them every millisecond while one is
  // plugged in; a watcher wakes the wait when a pad has something to tell.
  static std::unique_ptr<SdlGamepads> Start();
  ~SdlGamepads();
  SdlGamepads(const SdlGamepads&) = delete;
  SdlGamepads& operator=(const SdlGamepads&) = delete;

  // Reads the pads and notices pads that came or went; their events follow in SDL's queue.
  void Update();
  // Takes a pad's event (true), its keys going to the sink; false for other events.
  bool Handle(const SDL_Event& ev, host::InputSink& sink);
  // How long the event wait may sleep before the pads must be read again (UINT64_MAX: no limit).
  uint64_t MaxSleepNs() const;

 private:
  struct Pad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
    bool polled = false;   // nothing wakes the wait when it changes
    uint32_t buttons = 0;  // a bit for each SDL controller button held
    int16_t axes[SDL_CONTROLLER_AXIS_MAX] = {};
  };
  SdlGamepads();
  Pad* Find(SDL_JoystickID id);
  // Opens the pad, taking in what it holds already; false when it is not opened anew.
  bool Added(int device_index);
  void Removed(SDL_JoystickID id, host::InputSink& sink);
  static host::PadState StateOf(const Pad& pad);

  std::vector<Pad> pads_;
  host::GamepadKeys keys_;
  std::unique_ptr<PadWake> wake_;
};

}  // namespace sdl_host
