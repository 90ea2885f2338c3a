// The audio device of the desktop host: SDL calls back for samples, and the shared
// audio pump renders them from the machine's sound events. A sound server can take
// any time to answer, or stop answering while it plays (a hung server, a full pipe):
// the device opens on a thread of its own, and its close is waited for only
// briefly, so that neither the game nor its end waits for the device.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/host_common/audio_pump.h"

namespace sdl_host {

class SdlAudio {
 public:
  enum class State { Opening, Playing, Failed };
  // The device may take this long to open; then the game goes on without sound.
  static constexpr uint64_t OpenTimeoutNs = 1'000'000'000;
  // A device that has not called back for this long has stalled (it calls every 21 ms).
  static constexpr uint64_t StallNs = 200'000'000;
  // The end waits this long at most for the device to close.
  static constexpr uint64_t CloseTimeoutNs = 200'000'000;

  // `now` is the wall clock the machine follows. Events can be sent at once; they
  // wait in the pump's bounded queue until the device plays.
  explicit SdlAudio(std::function<uint64_t()> now);
  // Closes as Close does.
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // Starts opening the default device on a thread of its own; the device plays as
  // soon as it is open. `opened` is called on that thread when the opening ends in
  // time, successful or not (to wake the game thread).
  void Open(std::function<void()> opened);
  // How the opening stands: Failed once it failed or OpenTimeoutNs has passed
  // (the reason in Error()).
  State Poll();
  // The wall time at which an opening still under way is given up.
  uint64_t OpenDeadline() const { return open_deadline_ns_; }
  std::string Error() const;
  // Where the machine sends its sound events.
  machine::SoundSink& Sink();

  // Silences the device and closes it, waiting at most CloseTimeoutNs. A stalled
  // device is not closed at all (SDL would wait for its thread for ever). False
  // when SDL's audio is left busy that way, or with an opening that never
  // finished: SDL must not be shut down then, as that would wait for it too.
  bool Close();

 private:
  struct Shared;
  static void Callback(void* user, uint8_t* stream, int len);
  static void OpenDevice(const std::shared_ptr<Shared>& shared, const std::function<void()>& opened);

  // Shared with the opening and closing threads, which may outlive this object.
  std::shared_ptr<Shared> shared_;
  uint64_t open_deadline_ns_ = UINT64_MAX;
  bool closed_ = false;
  bool released_ = true;
};

}  // namespace sdl_host
