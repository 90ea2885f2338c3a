// Wakes SDL's event wait when a pad may have something to tell: SDL reads the pads
// only when the host asks, so that a pad plugged in and left alone never wakes
// the host. Linux watches the pads' device files and the folder they appear in;
// Windows reads its pads by polling, so there the wait is kept short while one is
// open, as for any pad whose device file cannot be watched.
#pragma once

#include <cstdint>
#include <memory>

namespace sdl_host {

class PadWake {
 public:
  // A pad that cannot be watched is read this often while it is open.
  static constexpr uint64_t PollNs = 10'000'000;

  PadWake();
  ~PadWake();
  PadWake(const PadWake&) = delete;
  PadWake& operator=(const PadWake&) = delete;

  // Watches a pad SDL opened, by its device file; false when it cannot (no file
  // known, no watch on this system): that pad must be polled.
  bool Watch(int id, const char* path);
  void Forget(int id);

 private:
  struct Watcher;
  std::unique_ptr<Watcher> watcher_;
};

}  // namespace sdl_host
