# The libraries our code depends on, as this machine has them, under the names every
# build gives them: zemk::sdl2 (pkg-config's SDL2), zemk::opl (cmake/OplEmulator.cmake)
# and zemk::png (the system's libpng); and zemk::av, FFmpeg's libavformat, libavcodec
# and libavutil, for zemk-replay's videos, which only this build has.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
add_library(zemk::sdl2 ALIAS PkgConfig::SDL2)
include(${CMAKE_CURRENT_LIST_DIR}/OplEmulator.cmake)
find_package(PNG REQUIRED)
add_library(zemk::png ALIAS PNG::PNG)
find_package(Threads REQUIRED)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil)
add_library(zemk::av ALIAS PkgConfig::FFMPEG)
