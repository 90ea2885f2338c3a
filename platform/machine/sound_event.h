// One change to what the sound hardware plays, stamped with machine time.
#pragma once

#include <cstdint>

namespace machine {

struct SoundEvent {
  enum Kind : uint8_t { OplWrite, SpeakerOn, SpeakerOff };
  uint64_t time_ns = 0;
  Kind kind = OplWrite;
  uint8_t reg = 0;       // OplWrite: register
  uint8_t value = 0;     // OplWrite: value
  uint16_t divisor = 0;  // SpeakerOn: PIT divisor, 1193181 / divisor Hz
};

// Receives sound events in time order, as they happen.
class SoundSink {
 public:
  virtual ~SoundSink() = default;
  virtual void Push(const SoundEvent& event) = 0;
};

}  // namespace machine
