#include "platform/host_sdl/pad_wake.h"

namespace sdl_host {

namespace {

// Windows' pads (XInput and the rest) are read by polling, and a pad coming or going
// is a window message, which wakes the wait by itself: only while a pad is open
// does the wait end this often to read it.
constexpr uint64_t PadPollNs = 10'000'000;

}  // namespace

struct PadWake::Watcher {};

PadWake::PadWake() = default;
PadWake::~PadWake() = default;
void PadWake::Watch(int, const char*) {}
void PadWake::Forget(int) {}

uint64_t PadWake::MaxSleepNs(size_t open) { return open > 0 ? PadPollNs : UINT64_MAX; }

}  // namespace sdl_host
