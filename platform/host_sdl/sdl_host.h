// The desktop host: an SDL window, keyboard and audio device in front of the
// shared real-time host, which runs the machine on the wall clock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/host_common/realtime_host.h"
#include "platform/machine/machine.h"

struct SDL_Window;

namespace sdl_host {

struct Options {
  const char* title = "ZEMK";
  int scale = 0;      // window scale; 0: the largest that fits the desktop
  bool audio = true;  // false: never open an audio device
};

class SdlHost {
 public:
  // Opens the window and, when it can, the audio device, and attaches the sound to
  // the machine. Without a window: nullptr and the reason in `error`. Without audio
  // the game runs silently after one warning line on standard error.
  static std::unique_ptr<SdlHost> Open(machine::Machine& machine, const Options& options, std::string& error);
  // Closes it as Close does.
  ~SdlHost();
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  // The host to run the program on.
  host::RealTimeHost& host();
  // The window behind it, for a real-time host of one's own (a fresh one per run).
  host::Frontend& frontend();
  // Nanoseconds of wall time since the host opened, the clock machine time follows.
  uint64_t WallNs() const;
  SDL_Window* Window() const;
  // Closes the real-time host, the sound and the window (once). False when a sound
  // device that does not answer was left open, with SDL's audio side.
  bool Close();

 private:
  class Frontend;
  explicit SdlHost(std::unique_ptr<Frontend> frontend);
  std::unique_ptr<Frontend> frontend_;
  std::unique_ptr<host::RealTimeHost> host_;
};

// Closes the host and ends the process with `code`. With a sound device left open
// (Close gave false) the process ends without the C library's exit, which flushes
// every open file and would wait on a device stuck in a write to one (SDL's disk
// driver writes through a file).
[[noreturn]] void CloseAndExit(std::unique_ptr<SdlHost> host, int code);

}  // namespace sdl_host
