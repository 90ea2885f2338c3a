// Program entry of ZEMK: start-up, then the game, which ends only through ExitProgram.
#pragma once

#include <string_view>

[[noreturn]] void ZemkMain();
// Prints "<name>: <message of the graphics library>" and ends with exit code 1.
[[noreturn]] void ReportGraphError(std::string_view name);
