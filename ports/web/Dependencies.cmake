# The browser port's compile settings and the libraries ours depend on, compiled from
# Debian's source packages: zemk::opl, AdPlug's Nuked OPL3; zemk::png, libpng over
# zlib. No SDL: the page is the browser host's own front end.

# The program ends by throwing ProgramExit through the game's frames: emscripten
# 3.1.6 needs exceptions at compile time and their catching at link time.
add_compile_options(-fexceptions)
add_link_options(-fexceptions -sDISABLE_EXCEPTION_CATCHING=0)

include(${ZEMK_ROOT}/cmake/OplEmulator.cmake)  # Nuked OPL3 from source when cross-compiling
include(${CMAKE_CURRENT_LIST_DIR}/ZlibFromSource.cmake)
add_library(zemk::zlib ALIAS zemk_zlib)
include(${ZEMK_ROOT}/cmake/LibPngFromSource.cmake)
