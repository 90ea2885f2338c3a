// libFuzzer target: share links. Any text comes back from its link exactly; any token
// either decodes to a text whose own link decodes to it again, or throws LinkError.
// Anything else (another exception, a crash, a sanitizer report) is a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host_scripted/share_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 1) {
    if (scripted::DecodeLink(scripted::EncodeLink(rest)) != rest) __builtin_trap();
    return 0;
  }
  try {
    const std::string text = scripted::DecodeLink(rest);
    if (scripted::DecodeLink(scripted::EncodeLink(text)) != text) __builtin_trap();
  } catch (const scripted::LinkError&) {
  }
  return 0;
}
