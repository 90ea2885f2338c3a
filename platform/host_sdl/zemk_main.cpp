// ZEMK on the desktop: switch the PC on, open the window, run the game until it
// ends, and hand its exit code to the system.
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "game/startup.h"
#include "game/state.h"
#include "platform/host_common/program_runner.h"
#include "platform/host_sdl/sdl_host.h"
#include "platform/machine/machine.h"

#if defined(__GLIBC__)  // known once a C library header is in
#include <malloc.h>
#endif

int main() {
#if defined(__GLIBC__)
  // Large blocks (start-up's tables and the pictures kept while the screen flickers)
  // come from their own mappings and go back to the system when freed. By default
  // glibc raises this threshold after the first such block is freed, and every later
  // one stays resident in the heap for good.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  machine::Machine& pc = machine::TheMachine();
  std::string error;
  std::unique_ptr<sdl_host::SdlHost> desktop = sdl_host::SdlHost::Open(pc, sdl_host::Options{}, error);
  if (desktop == nullptr) {
    std::fprintf(stderr, "ZEMK: %s\n", error.c_str());
    return 1;
  }
  // The host shows what the game drew last until the window goes, as on the PC.
  const host::RunEnd end = host::RunProgram({ClearGlobalData, ZemkMain}, desktop->host());
  sdl_host::CloseAndExit(std::move(desktop), end.exited ? end.exit_code : 1);
}
