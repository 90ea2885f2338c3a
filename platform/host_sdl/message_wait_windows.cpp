#include "platform/host_sdl/message_wait.h"

#include <windows.h>

namespace sdl_host {

namespace {

// A high-resolution timer where the system has them (Windows 10 1803 on), otherwise
// one as fine as the timer resolution.
HANDLE Timer() {
  static const HANDLE timer = [] {
    constexpr DWORD HighResolution = 0x00000002;  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
    HANDLE t = CreateWaitableTimerExW(nullptr, nullptr, HighResolution, TIMER_ALL_ACCESS);
    return t != nullptr ? t : CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  }();
  return timer;
}

}  // namespace

void WaitForMessages(uint64_t wait_ns) {
  // MWMO_INPUTAVAILABLE: a message already in the queue ends the wait too.
  HANDLE timer = Timer();
  LARGE_INTEGER due;
  due.QuadPart = -static_cast<LONGLONG>((wait_ns + 99) / 100);  // relative, in 100 ns units
  if (timer != nullptr && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
    MsgWaitForMultipleObjectsEx(1, &timer, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    return;
  }
  const auto ms = static_cast<DWORD>((wait_ns + 999'999) / 1'000'000);
  MsgWaitForMultipleObjectsEx(0, nullptr, ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

}  // namespace sdl_host
