// The desktop host as the tests open it: on SDL's dummy video driver, without sound
// unless asked for (then on whatever audio driver SDL picks or is told to use).
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/host_sdl/sdl_host.h"
#include "platform/machine/machine.h"

namespace sdl_test {

// Null, with the reason in `error`, when SDL cannot start the dummy driver.
inline std::unique_ptr<sdl_host::SdlHost> OpenDummyDesktop(std::string& error, bool audio = false) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  sdl_host::Options options;
  options.audio = audio;
  return sdl_host::SdlHost::Open(machine::TheMachine(), options, error);
}

}  // namespace sdl_test
