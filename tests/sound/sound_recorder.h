// Records the sound events the machine emits, for checks of the tone driver.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/machine/sound_event.h"

namespace test {

class SoundRecorder : public machine::SoundSink {
 public:
  std::vector<machine::SoundEvent> events;
  void Push(const machine::SoundEvent& event) override { events.push_back(event); }

  // The register writes, as (register, value) pairs.
  std::vector<std::pair<int, int>> OplWrites() const {
    std::vector<std::pair<int, int>> writes;
    for (const auto& e : events)
      if (e.kind == machine::SoundEvent::OplWrite) writes.emplace_back(e.reg, e.value);
    return writes;
  }
};

}  // namespace test
