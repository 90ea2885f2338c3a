# What every build of ZEMK shares: the warnings our code is compiled with, and the
# helpers that declare our libraries and programs from the sources their folder's
# CMakeLists.txt lists (relative to that folder), with the project's root as the
# include path.
include_guard(GLOBAL)

set(ZEMK_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)

# zemk_library(NAME SOURCE...): a static library.
function(zemk_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${ZEMK_ROOT})
  target_compile_options(${name} PRIVATE ${ZEMK_WARNINGS})
endfunction()

# zemk_program(NAME SOURCE...): a program.
function(zemk_program name)
  add_executable(${name} ${ARGN})
  target_include_directories(${name} PRIVATE ${ZEMK_ROOT})
  target_compile_options(${name} PRIVATE ${ZEMK_WARNINGS})
endfunction()

