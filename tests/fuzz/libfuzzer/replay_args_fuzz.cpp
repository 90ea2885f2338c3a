// libFuzzer target: zemk-replay's command line. The bytes are split into arguments
// at line breaks and NUL bytes. Parsing must either give options within their
// limits or throw UsageError; it never runs the program or touches a file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host_scripted/key_script.h"
#include "tools/zemk-replay/replay.h"
#include "tools/zemk-replay/video_output.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\n' || c == '\0')
      args.emplace_back();
    else
      args.back() += c;
  }
  try {
    const replay::Options o = replay::ParseArguments(args);
    if (o.until_ms && *o.until_ms > scripted::MaxScriptMs) __builtin_trap();
    for (const auto* list : {&o.shots, &o.states})
      for (const replay::TimedFile& f : *list)
        if (f.ms > scripted::MaxScriptMs || f.path.empty()) __builtin_trap();
    if (!o.video.empty() && !replay::VideoFormatFor(o.video)) __builtin_trap();
    const machine::TimeOfDay& c = o.clock;
    if (c.hour < 0 || c.hour > 23 || c.minute < 0 || c.minute > 59 || c.second < 0 || c.second > 59 ||
        c.hundredths < 0 || c.hundredths > 99)
      __builtin_trap();
  } catch (const replay::UsageError&) {
  }
  return 0;
}
