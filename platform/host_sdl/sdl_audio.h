// The audio device of the desktop host: SDL calls back for samples, and the shared
// audio pump renders them from the machine's sound events.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/host_common/audio_pump.h"

namespace sdl_host {

class SdlAudio {
 public:
  // `now` is the wall clock the machine follows. Events can be sent at once; the
  // device opens with Open.
  explicit SdlAudio(std::function<uint64_t()> now);
  // Opens the default device and starts it. On failure: false, and the reason in Error().
  bool Open();
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  const std::string& Error() const { return error_; }
  // Where the machine sends its sound events.
  machine::SoundSink& Sink() { return pump_.Sink(); }

 private:
  static void Callback(void* user, uint8_t* stream, int len);

  std::function<uint64_t()> now_;
  host::AudioPump pump_;
  uint32_t device_ = 0;
  bool started_ = false;
  std::string error_;
};

}  // namespace sdl_host
