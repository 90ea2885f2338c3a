// The place in the program a look at the keyboard is made from, filled in by a
// default argument at the caller: std::source_location where the C++ library has
// it, otherwise the same from the compiler's builtins (clang before 15 with
// libstdc++, emscripten's older libc++), which also give the caller's place.
#pragma once

#include <cstdint>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

#if defined(__cpp_lib_source_location)
using PollSite = std::source_location;
#else
class PollSite {
 public:
  static constexpr PollSite current(const char* file = __builtin_FILE(), uint_least32_t line = __builtin_LINE(),
                                    uint_least32_t column = __builtin_COLUMN()) noexcept {
    PollSite where;
    where.file_ = file;
    where.line_ = line;
    where.column_ = column;
    return where;
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr uint_least32_t line() const noexcept { return line_; }
  constexpr uint_least32_t column() const noexcept { return column_; }

 private:
  const char* file_ = "";
  uint_least32_t line_ = 0;
  uint_least32_t column_ = 0;
};
#endif
