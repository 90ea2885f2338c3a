// What the page's address asks for: index.html?clock=HH:MM:SS.CC&keys=KEYSCRIPT
// plays the key script (zemk-replay's format, URL-encoded) from that time of day,
// index.html?r=TOKEN a shared game (share_link.h), and &until=MS stops the run there,
// its screen kept, as zemk-replay --until does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_scripted/key_script.h"
#include "platform/host_scripted/share_link.h"
#include "platform/machine/machine.h"

namespace web_host {

struct PageOptions {
  std::optional<machine::TimeOfDay> clock;
  std::optional<std::vector<scripted::KeyEvent>> keys;  // present: play the script, no start overlay
  std::optional<uint64_t> until_ms;
  bool shared = false;  // the keys came from a share link
  // A recording (and not only keys): its repeats and time readings, and whether the
  // synthesizer answered.
  bool recorded = false;
  std::vector<scripted::TimeReading> times;
  bool no_fm = false;
  std::optional<uint64_t> end_ns;  // the recording's end
  std::string script;              // the text of the keys
  // A script played to its end hands over to the player at this machine time.
  uint64_t HandoverNs() const;
  bool Scripted() const { return keys.has_value() || until_ms.has_value(); }
};

// Throws std::invalid_argument with a message for the page.
PageOptions ParsePageQuery(std::string_view query);

using scripted::UrlDecode;

}  // namespace web_host
