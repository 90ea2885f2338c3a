#include "platform/host_sdl/pad_wake.h"

namespace sdl_host {

// Windows' pads (XInput and the rest) are read by polling; a pad coming or going is
// a window message, which wakes the wait by itself.
struct PadWake::Watcher {};

PadWake::PadWake() = default;
PadWake::~PadWake() = default;
bool PadWake::Watch(int, const char*) { return false; }
void PadWake::Forget(int) {}

}  // namespace sdl_host
