# The Windows port's compile settings and the libraries ours depend on, every one
# linked statically and compiled from Debian's source packages
# (scripts/fetch-debian-sources.sh): zemk::sdl2, SDL2 (zlib licence) for the window,
# keyboard and sound; zemk::opl, AdPlug's Nuked OPL3; zemk::png, libpng (the libpng
# licence), over zlib from Debian's libz-mingw-w64-dev.
enable_language(RC)  # the game's icon and version
# -O2 as in the native build (-O3 draws false -Wrestrict warnings from GCC 12's std::string).
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")

include(${ZEMK_ROOT}/cmake/DebianSources.cmake)
include(${ZEMK_ROOT}/cmake/OplEmulator.cmake)  # Nuked OPL3 from source when cross-compiling

# SDL2 as a static library with what the game uses: video, events, audio, timers, game pads.
zemk_debian_source(libsdl2 ZEMK_SDL_TREE)
if(NOT ZEMK_SDL_TREE)
  message(FATAL_ERROR "SDL2's source is not in ${ZEMK_DEBIAN_SOURCES}: run scripts/install-deps.sh sources")
endif()
foreach(option SDL_SHARED SDL_TEST SDL2_DISABLE_SDL2MAIN SDL_HAPTIC SDL_SENSOR
               SDL_RENDER SDL_RENDER_D3D SDL_OPENGL SDL_OPENGLES SDL_VULKAN SDL_CCACHE)
  set(${option} OFF CACHE BOOL "" FORCE)
endforeach()
foreach(option SDL_JOYSTICK SDL_HIDAPI SDL_XINPUT)
  set(${option} ON CACHE BOOL "" FORCE)
endforeach()
set(SDL2_DISABLE_SDL2MAIN ON CACHE BOOL "" FORCE)  # the program has its own main()
set(SDL_STATIC ON CACHE BOOL "" FORCE)
set(SDL2_DISABLE_INSTALL ON CACHE BOOL "" FORCE)
add_subdirectory(${ZEMK_SDL_TREE} sdl2 EXCLUDE_FROM_ALL SYSTEM)
add_library(zemk::sdl2 ALIAS SDL2-static)

set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)  # libz-mingw-w64-dev
add_library(zemk::zlib ALIAS ZLIB::ZLIB)
include(${ZEMK_ROOT}/cmake/LibPngFromSource.cmake)

find_package(Threads REQUIRED)

# Every program static: no DLL of the C++ runtime, the threads library or SDL beside it.
add_link_options(-static $<$<CONFIG:Release>:-s>)
