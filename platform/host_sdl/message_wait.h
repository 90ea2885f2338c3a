// Waiting for the window's messages until a deadline, on Windows. SDL's own timed
// wait there sets a window timer (SetTimer), which Windows makes last 10 ms at
// least, so a 3 ms wait of a pause would last 10 ms; this one waits on a
// high-resolution waitable timer together with the thread's message queue.
#pragma once

#include <cstdint>

namespace sdl_host {

// Returns once a message is waiting for this thread, or wait_ns later (a little
// after, never before).
void WaitForMessages(uint64_t wait_ns);

}  // namespace sdl_host
