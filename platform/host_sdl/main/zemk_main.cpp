// ZEMK on the desktop: switch the PC on, open the window, run the game until it
// ends, and hand its exit code to the system.
#include <cstdio>
#include <memory>
#include <string>

#include "game/startup.h"
#include "platform/host_sdl/sdl_host.h"
#include "platform/machine/machine.h"
#include "platform/power_on.h"

int main() {
  PowerOn();
  machine::Machine& pc = machine::TheMachine();
  std::string error;
  std::unique_ptr<sdl_host::SdlHost> host = sdl_host::SdlHost::Open(pc, sdl_host::Options{}, error);
  if (host == nullptr) {
    std::fprintf(stderr, "ZEMK: %s\n", error.c_str());
    return 1;
  }
  pc.AttachHost(host.get());
  int code = 1;
  try {
    ZemkMain();
  } catch (const machine::ProgramExit& exit) {
    code = exit.code;
  }
  // What the game drew last stays on display, as on the PC, until the window goes.
  host->PresentNow();
  pc.AttachHost(nullptr);
  return code;
}
