// libFuzzer target: the key-script parser on any bytes. It must either give events
// in time order, each from a line of the text, or throw ScriptError naming a line
// of the text; anything else (another exception, a crash, a sanitizer report) is a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/host_scripted/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  int lines = 1;
  for (char c : text) lines += c == '\n';
  try {
    const std::vector<scripted::KeyEvent> events = scripted::ParseKeyScript(text);
    for (size_t i = 0; i < events.size(); ++i) {
      const scripted::KeyEvent& e = events[i];
      if (e.line < 1 || e.line > lines) __builtin_trap();
      if (e.ms > scripted::MaxScriptMs + scripted::TapMs) __builtin_trap();
      if (i > 0 && e.ms < events[i - 1].ms) __builtin_trap();
    }
  } catch (const scripted::ScriptError& e) {
    if (e.line() < 1 || e.line() > lines) __builtin_trap();
  }
  return 0;
}
