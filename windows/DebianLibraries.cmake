# The libraries the Windows programs link statically, built from Debian's source
# packages: SDL2 (zlib licence) for the window, keyboard and sound, and libpng (the
# libpng licence) for zemk-replay's screenshots, over zlib from Debian's
# libz-mingw-w64-dev.

# SDL2 as a static library with what the game uses: video, events, audio, timers.
zemk_debian_source(libsdl2 ZEMK_SDL_TREE)
if(NOT ZEMK_SDL_TREE)
  message(FATAL_ERROR "SDL2's source is not in ${ZEMK_DEBIAN_SOURCES}: run scripts/install-deps.sh sources")
endif()
foreach(option SDL_SHARED SDL_TEST SDL2_DISABLE_SDL2MAIN SDL_JOYSTICK SDL_HAPTIC SDL_HIDAPI SDL_SENSOR
               SDL_RENDER SDL_RENDER_D3D SDL_OPENGL SDL_OPENGLES SDL_VULKAN SDL_XINPUT SDL_CCACHE)
  set(${option} OFF CACHE BOOL "" FORCE)
endforeach()
set(SDL2_DISABLE_SDL2MAIN ON CACHE BOOL "" FORCE)  # the program has its own main()
set(SDL_STATIC ON CACHE BOOL "" FORCE)
set(SDL2_DISABLE_INSTALL ON CACHE BOOL "" FORCE)
add_subdirectory(${ZEMK_SDL_TREE} sdl2 EXCLUDE_FROM_ALL SYSTEM)

# libpng from its own files, with the configuration it ships prebuilt.
zemk_debian_source(libpng1.6 ZEMK_PNG_TREE)
if(NOT ZEMK_PNG_TREE)
  message(FATAL_ERROR "libpng's source is not in ${ZEMK_DEBIAN_SOURCES}: run scripts/install-deps.sh sources")
endif()
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)  # libz-mingw-w64-dev
configure_file(${ZEMK_PNG_TREE}/scripts/pnglibconf.h.prebuilt ${CMAKE_BINARY_DIR}/libpng/pnglibconf.h COPYONLY)
set(png_sources)
foreach(part png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans pngwio
             pngwrite pngwtran pngwutil)
  list(APPEND png_sources ${ZEMK_PNG_TREE}/${part}.c)
endforeach()
add_library(zemk_png STATIC ${png_sources})
target_include_directories(zemk_png SYSTEM PUBLIC ${ZEMK_PNG_TREE} ${CMAKE_BINARY_DIR}/libpng)
target_link_libraries(zemk_png PUBLIC ZLIB::ZLIB)
