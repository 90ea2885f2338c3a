/*
 * Reads the page's query in two steps, the link first and then any key script it holds, and turns
 * the errors of both parsers into std::invalid_argument.
 */
#include "platform/host_web/page_options.h"

#include <stdexcept>

namespace web_host {

uint64_t PageOptions::HandoverNs() const {
  // UINT64_MAX means no handover to the player: a run with a time limit, or one without keys,
  // never reaches it.
  if (until_ms || !keys) return UINT64_MAX;
  if (end_ns) return *end_ns;
  return keys->empty() ? 0 : keys->back().Ns();
}

PageOptions ParsePageQuery(std::string_view query) {
  scripted::LinkedGame game;
  try {
    game = scripted::ReadLinkQuery(query);
  } catch (const scripted::LinkError& e) {
    throw std::invalid_argument(e.what());
  }
  PageOptions options;
  options.clock = game.clock;
  options.until_ms = game.until_ms;
  options.shared = game.shared;
  if (game.script) {
    options.script = *game.script;
    try {
      scripted::Recording played = scripted::ParseRecording(*game.script);
      // A clock in the link wins over the script's own.
      if (!options.clock) options.clock = played.clock;
      options.keys = std::move(played.keys);
      options.recorded = played.recorded;
      options.times = std::move(played.times);
      options.no_fm = played.no_fm;
      options.end_ns = played.end_ns;
    } catch (const scripted::ScriptError& e) {
      throw std::invalid_argument(std::string(game.shared ? "r: " : "keys: ") + e.what());
    }
  }
  return options;
}

}  // namespace web_host
