#include "platform/host_web/page_options.h"

#include <stdexcept>

namespace web_host {

namespace {

constexpr uint64_t NsPerMs = 1'000'000;

}  // namespace

uint64_t PageOptions::HandoverNs() const {
  if (until_ms || !keys) return UINT64_MAX;
  return keys->empty() ? 0 : keys->back().ms * NsPerMs;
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
      options.keys = scripted::ParseKeyScript(*game.script);
    } catch (const scripted::ScriptError& e) {
      throw std::invalid_argument(std::string(game.shared ? "r: " : "keys: ") + e.what());
    }
  }
  return options;
}

}  // namespace web_host
