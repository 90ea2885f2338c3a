/*
 * Walks the key events once, in time order, tracking the keys held, and trims each long enough gap
 * with none held into a stretch to skip.
 */
#include "platform/host_web/quiet_stretches.h"

#include <algorithm>

namespace web_host {

std::vector<host::PacedReplayHost::Stretch> QuietStretches(const std::vector<scripted::KeyEvent>& events) {
  std::vector<host::PacedReplayHost::Stretch> stretches;
  std::vector<machine::KeyCode> down;
  uint64_t quiet_from = 0;  // where the current stretch without a key down began
  bool started = false;
  for (const scripted::KeyEvent& e : events) {
    const uint64_t t = e.Ns();
    if (down.empty()) {
      const uint64_t from = started ? quiet_from + QuietAfterNs : 0;
      // The first test keeps the unsigned subtraction from wrapping. A release at 6 s and the next
      // key at 10 s give 6.5 s to 9 s.
      if (t >= QuietBeforeNs && t - QuietBeforeNs >= from + QuietLeastNs)
        stretches.push_back({from, t - QuietBeforeNs});
    }
    started = true;
    if (e.kind == scripted::KeyEvent::Down) {
      if (std::find(down.begin(), down.end(), e.key) == down.end()) down.push_back(e.key);
    } else if (e.kind == scripted::KeyEvent::Up) {
      down.erase(std::remove(down.begin(), down.end(), e.key), down.end());
    } else if (e.kind == scripted::KeyEvent::ReleaseAll) {
      down.clear();
    }
    quiet_from = t;
  }
  // The time after the last event gives no stretch.
  return stretches;
}

}  // namespace web_host
