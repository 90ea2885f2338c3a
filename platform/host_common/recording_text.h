// The words a key script and a recording share: the names of the keys, and how a
// time and a time of day are written. The scripted host reads them (key_script.h),
// every real-time host writes them (Recorder).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"

namespace host {

// The key of a script name ("Esc", "A", "KP7", "Up", ...; "SC1A" and "SCE01C" name
// any other key by its make code, E0 for an extended key); nothing for an unknown
// name and for "Break", which is no single key.
std::optional<machine::KeyCode> KeyByName(std::string_view name);
// The name a script gives the key.
std::string NameOfKey(machine::KeyCode key);
// Every key name the script knows, "Break" included (the make-code names left out).
std::vector<std::string> KeyNames();

// A script's time: milliseconds, and six decimals when there is a fraction.
std::string FormatScriptTime(uint64_t ns);
// "HH:MM:SS.CC".
std::string FormatTimeOfDay(const machine::TimeOfDay& t);

}  // namespace host
