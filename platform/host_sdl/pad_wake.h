// Wakes SDL's event wait when a pad may have something to tell: SDL reads the pads
// only when the host asks, so that a pad plugged in and left alone never wakes
// the host. Linux watches the pads' device files and the folder they appear in;
// Windows reads its pads by polling, so there the wait is kept short while one is open.
#pragma once

#include <cstdint>
#include <memory>

namespace sdl_host {

class PadWake {
 public:
  PadWake();
  ~PadWake();
  PadWake(const PadWake&) = delete;
  PadWake& operator=(const PadWake&) = delete;

  // A pad SDL opened, by its device file (nullptr or empty: unknown, not watched).
  void Watch(int id, const char* path);
  void Forget(int id);
  // The longest the event wait may sleep with `open` pads (UINT64_MAX: no limit).
  static uint64_t MaxSleepNs(size_t open);

 private:
  struct Watcher;
  std::unique_ptr<Watcher> watcher_;
};

}  // namespace sdl_host
