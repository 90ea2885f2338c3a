// A recording (or key script) as a short token for a page address, index.html?r=TOKEN,
// and the page addresses that carry a game: ?r=TOKEN, or ?clock=HH:MM:SS.CC&keys=SCRIPT.
// The token is base64url of a bit stream that knows the recording's lines (times as
// deltas in the recording's own time unit, a held key's repeats against the keyboard's
// rhythm, time readings against the clock, codes fitted to the recording); any other
// line goes in as it is, so that every text comes back byte for byte.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/machine/machine.h"

namespace scripted {

// A token or an address that cannot be read; what() names the fault in one line.
class LinkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string EncodeLink(std::string_view text);
// Throws LinkError.
std::string DecodeLink(std::string_view token);

// What a page address asks for: the script (from r= or keys=), the clock and the stop time.
struct LinkedGame {
  std::optional<std::string> script;
  std::optional<machine::TimeOfDay> clock;
  std::optional<uint64_t> until_ms;
  bool shared = false;  // the script came from r=
};

// The query of an address (what follows '?'; a whole address is cut there). Throws
// LinkError naming the parameter at fault.
LinkedGame ReadLinkQuery(std::string_view address);

// %XX escapes and '+' for a space, as forms and addresses encode them.
std::string UrlDecode(std::string_view text);

}  // namespace scripted
