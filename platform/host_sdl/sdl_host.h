// The desktop host: runs the machine on the wall clock, shows its screen in a
// window, feeds it the keyboard and plays its sound through SDL.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/machine/machine.h"

struct SDL_Window;

namespace sdl_host {

struct Options {
  const char* title = "ZEMK";
  int scale = 0;        // window scale; 0: the largest that fits the desktop
  bool audio = true;    // false: never open an audio device
};

class SdlHost final : public machine::Host {
 public:
  // Opens the window and, when it can, the audio device, and attaches the sound to
  // the machine. Without a window: nullptr and the reason in `error`. Without audio
  // the game runs silently after one warning line on standard error.
  static std::unique_ptr<SdlHost> Open(machine::Machine& machine, const Options& options, std::string& error);
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  void Begin() override;
  void End() override;
  void OnPoll(uint64_t site) override;
  void Wait(uint64_t ns) override;
  void OnDue() override;
  machine::TimeOfDay Clock() override;
  void Console(std::string_view line) override;

  // Nanoseconds of wall time since the host opened.
  uint64_t WallNs() const;
  SDL_Window* Window() const;
  bool HasAudio() const;
  // Handles every waiting window event, then presents if the screen needs it.
  void Service();
  // Shows the screen as it is now, whatever the frame pacing: the program ends
  // with its last drawing on display (the quit prompt's Y clears the screen black).
  void PresentNow();

 private:
  struct Impl;
  explicit SdlHost(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace sdl_host
