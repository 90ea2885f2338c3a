// The audio device of the desktop host: SDL calls back for samples, and the shared
// audio pump renders them from the machine's sound events. A sound server can stop
// answering while it plays (a hung server, a full pipe): the device's close is
// waited for only briefly, so that the game's end never waits for the device.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/host_common/audio_pump.h"

namespace sdl_host {

class SdlAudio {
 public:
  // A device that has not called back for this long has stalled (it calls every 21 ms).
  static constexpr uint64_t StallNs = 200'000'000;
  // The end waits this long at most for the device to close.
  static constexpr uint64_t CloseTimeoutNs = 200'000'000;

  // `now` is the wall clock the machine follows. Events can be sent at once; the
  // device opens with Open.
  explicit SdlAudio(std::function<uint64_t()> now);
  // Closes as Close does.
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // Opens the default device and starts it. On failure: false, and the reason in Error().
  bool Open();
  std::string Error() const;
  // Where the machine sends its sound events.
  machine::SoundSink& Sink();

  // Silences the device and closes it, waiting at most CloseTimeoutNs. A stalled
  // device is not closed at all (SDL would wait for its thread for ever). False
  // when SDL's audio is left busy that way: SDL must not be shut down then, as
  // that would wait for it too.
  bool Close();

 private:
  struct Shared;
  static void Callback(void* user, uint8_t* stream, int len);

  // Shared with the closing thread, which may outlive this object.
  std::shared_ptr<Shared> shared_;
  bool closed_ = false;
  bool released_ = true;
};

}  // namespace sdl_host
