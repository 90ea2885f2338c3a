// The page's sound: the host core's audio pump (the machine's events onto the
// stream's clock, rendered by the WAV's renderer), behind what a browser asks of
// a page. Sound may start only after a gesture: until then only the state the
// events leave behind is kept (the chip's registers, the speaker) and handed to the
// pump when the output starts, so a game that set up its instruments before the
// gesture sounds right afterwards. And a running output costs a percent or two of a
// core even in silence: after silent blocks the page may pause its output, and the
// next sound event asks for it back (TakeWake).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/host_common/audio_pump.h"
#include "platform/machine/sound_event.h"

namespace web_host {

class PageAudio final : public machine::SoundSink {
 public:
  // block: the samples the page asks for at a time.
  explicit PageAudio(int block) : block_(block) { registers_.fill(-1); }
  // From the machine.
  void Push(const machine::SoundEvent& event) override;
  // The output runs at `rate` samples a second: events go to the pump from now on.
  void Start(int rate);
  // The next `count` samples as floats in [-1, 1), asked for at wall time wall_ns;
  // true when they are all silence.
  bool Fill(uint64_t wall_ns, float* out, size_t count);
  // The page paused its output.
  void Paused() { paused_ = true; }
  // Held, the output is silent and the events only keep the state they leave behind
  // (a replay watched faster than it was played); let go, the output sounds that state
  // and goes on from there.
  void Hold(bool hold);
  // True once after a sound event came while the output was paused.
  bool TakeWake() {
    const bool wake = wake_;
    wake_ = false;
    return wake;
  }

 private:
  int block_;
  int rate_ = 0;  // 0: not started
  bool held_ = false;
  std::optional<host::AudioPump> pump_;
  std::array<int16_t, 256> registers_;  // -1: never written
  machine::SoundEvent speaker_{0, machine::SoundEvent::SpeakerOff, 0, 0, 0};
  bool paused_ = false;
  bool wake_ = false;
  std::vector<int16_t> samples_;
};

}  // namespace web_host
