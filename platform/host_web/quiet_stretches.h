// The stretches of a key script where nothing happens: no key is down and none is
// pressed for a while. A viewer of the script may skip them, up to a moment before
// the next key, so that the screen it lands on can be seen before the key acts.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/host_common/paced_replay.h"
#include "platform/host_scripted/key_script.h"

namespace web_host {

constexpr uint64_t QuietAfterNs = 500'000'000;     // what a key did is shown this long
constexpr uint64_t QuietBeforeNs = 1'000'000'000;  // and the screen before the next this long
constexpr uint64_t QuietLeastNs = 1'000'000'000;   // shorter stretches are not worth a jump

// The stretches to skip, in time order; from 0 to the first key too.
std::vector<host::PacedReplayHost::Stretch> QuietStretches(const std::vector<scripted::KeyEvent>& events);

}  // namespace web_host
