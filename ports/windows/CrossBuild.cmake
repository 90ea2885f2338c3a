# The Windows port, cross-compiled as part of the native build when Debian's mingw-w64
# is installed: this project is configured a second time in build/windows-build with
# the mingw-w64 toolchain, and given what runs here on the build machine (the font
# and driver blocks the native generator made, the icon the native zemk-icon drew).
# Leaves build/windows/ZEMK.exe, ZEMKLAUNCH.exe and zemk-replay.exe, and
# build/zemk-windows.zip for players.
include_guard(GLOBAL)
option(ZEMK_WINDOWS "Cross-compile the Windows programs when mingw-w64 is installed" ON)
# The sanitizer build checks the native code; the Windows programs come from the normal build.
if(CMAKE_CROSSCOMPILING OR NOT ZEMK_WINDOWS OR ZEMK_SANITIZE)
  return()
endif()
find_program(ZEMK_MINGW_CXX x86_64-w64-mingw32-g++)
if(NOT ZEMK_MINGW_CXX)
  message(STATUS "Windows build: no mingw-w64, skipped")
  return()
endif()
include(${PROJECT_SOURCE_DIR}/cmake/DebianSources.cmake)
foreach(package libsdl2 adplug libpng1.6)
  zemk_debian_source(${package} tree)
  if(NOT tree)
    message(WARNING "Windows build skipped: ${package}'s source is not in ${ZEMK_DEBIAN_SOURCES} "
                    "(scripts/install-deps.sh sources)")
    return()
  endif()
endforeach()
if(NOT EXISTS /usr/x86_64-w64-mingw32/lib/libz.a)
  message(WARNING "Windows build skipped: no zlib for mingw-w64 (apt-get install libz-mingw-w64-dev)")
  return()
endif()

# The icon: the drawn PNGs packed into an .ico.
zemk_program(zemk-ico ${PROJECT_SOURCE_DIR}/tools/zemk-ico/main.cpp)
set_target_properties(zemk-ico PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
set(ZEMK_WINDOWS_ICON ${CMAKE_BINARY_DIR}/icons/zemk.ico)
add_custom_command(OUTPUT ${ZEMK_WINDOWS_ICON}
  COMMAND zemk-ico ${ZEMK_WINDOWS_ICON} ${ZEMK_ICONS}
  DEPENDS zemk-ico ${ZEMK_ICONS}
  COMMENT "Packing the Windows icon")
add_custom_target(zemk_windows_icon DEPENDS ${ZEMK_WINDOWS_ICON})

set(ZEMK_WINDOWS_DIR ${CMAKE_BINARY_DIR}/windows)
option(ZEMK_WINDOWS_WITH_REPLAY "Cross-compile zemk-replay.exe with the Windows game" ON)
set(windows_byproducts ${ZEMK_WINDOWS_DIR}/ZEMK.exe ${ZEMK_WINDOWS_DIR}/ZEMKLAUNCH.exe)
if(ZEMK_WINDOWS_WITH_REPLAY)
  list(APPEND windows_byproducts ${ZEMK_WINDOWS_DIR}/zemk-replay.exe)
endif()
set(windows_build ${CMAKE_BINARY_DIR}/windows-build)
# A tree configured from another source folder (the Windows build's own project of
# before) would refuse this one: it is configured afresh.
if(EXISTS ${windows_build}/CMakeCache.txt)
  file(STRINGS ${windows_build}/CMakeCache.txt windows_home REGEX "^CMAKE_HOME_DIRECTORY:INTERNAL=")
  if(NOT windows_home STREQUAL "CMAKE_HOME_DIRECTORY:INTERNAL=${PROJECT_SOURCE_DIR}")
    file(REMOVE_RECURSE ${windows_build})
  endif()
endif()
include(ExternalProject)
ExternalProject_Add(zemk_windows
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${windows_build}
  PREFIX ${windows_build}/steps
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake
    -DCMAKE_BUILD_TYPE=Release
    -DZEMK_EMBEDDED_BLOCKS=${ZEMK_EMBEDDED_BLOCKS_FILE}
    -DZEMK_ICON=${ZEMK_WINDOWS_ICON}
    -DZEMK_DEBIAN_SOURCES=${ZEMK_DEBIAN_SOURCES}
    -DZEMK_PROGRAM_DIR=${ZEMK_WINDOWS_DIR}
    -DZEMK_WITH_REPLAY=${ZEMK_WINDOWS_WITH_REPLAY}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${windows_byproducts}
  DEPENDS zemk_embedded_blocks zemk_windows_icon)
set(ZEMK_WINDOWS_LAUNCHER ${ZEMK_WINDOWS_DIR}/ZEMKLAUNCH.exe)
set(ZEMK_WINDOWS_GAME ${ZEMK_WINDOWS_DIR}/ZEMK.exe)
set(ZEMK_WINDOWS_REPLAY ${ZEMK_WINDOWS_DIR}/zemk-replay.exe)

# The zip for players: the two programs, a README and the licences, in a folder ZEMK/,
# the texts with Windows line ends.
zemk_debian_source(libsdl2 sdl_tree)
zemk_debian_source(adplug adplug_tree)
file(GLOB adplug_dsc ${ZEMK_DEBIAN_SOURCES}/adplug/*.dsc)
file(STRINGS ${adplug_dsc} ZEMK_ADPLUG_VERSION REGEX "^Version: ")
string(REPLACE "Version: " "" ZEMK_ADPLUG_VERSION "${ZEMK_ADPLUG_VERSION}")
file(GLOB sdl_dsc ${ZEMK_DEBIAN_SOURCES}/libsdl2/*.dsc)
file(STRINGS ${sdl_dsc} ZEMK_SDL_VERSION REGEX "^Version: ")
string(REPLACE "Version: " "" ZEMK_SDL_VERSION "${ZEMK_SDL_VERSION}")
file(READ ${PROJECT_SOURCE_DIR}/packaging/LICENSES.md ZEMK_LICENSES)
configure_file(${CMAKE_CURRENT_LIST_DIR}/LICENSES.txt.in ${CMAKE_BINARY_DIR}/windows-zip/LICENSES.txt @ONLY)
set(zip_files
  ${ZEMK_WINDOWS_GAME} ${ZEMK_WINDOWS_DIR}/ZEMKLAUNCH.exe
  ${CMAKE_CURRENT_LIST_DIR}/README.txt ${CMAKE_BINARY_DIR}/windows-zip/LICENSES.txt)
set(zip_licences ${sdl_tree}/LICENSE.txt ${adplug_tree}/COPYING)
set(stage ${CMAKE_BINARY_DIR}/windows-zip/ZEMK)
set(ZEMK_WINDOWS_ZIP ${CMAKE_BINARY_DIR}/zemk-windows.zip)
set(mingw_copyright /usr/share/doc/mingw-w64-common/copyright)
set(copy_mingw_copyright)
if(EXISTS ${mingw_copyright})
  set(copy_mingw_copyright COMMAND ${CMAKE_COMMAND} -E copy ${mingw_copyright} ${stage}/licences/mingw-w64-runtime.txt)
endif()
add_custom_command(OUTPUT ${ZEMK_WINDOWS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/licences
  COMMAND ${CMAKE_COMMAND} -E copy ${zip_files} ${stage}
  COMMAND ${CMAKE_COMMAND} -E copy ${sdl_tree}/LICENSE.txt ${stage}/licences/SDL2-zlib-licence.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${adplug_tree}/COPYING ${stage}/licences/LGPL-2.1.txt
  ${copy_mingw_copyright}
  COMMAND ${CMAKE_COMMAND} -DDIR=${stage} -P ${CMAKE_CURRENT_LIST_DIR}/WindowsLineEnds.cmake
  COMMAND ${CMAKE_COMMAND} -E rm -f ${ZEMK_WINDOWS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/windows-zip
          ${CMAKE_COMMAND} -E tar cf ${ZEMK_WINDOWS_ZIP} --format=zip ZEMK
  DEPENDS ${zip_files} ${zip_licences} ${CMAKE_CURRENT_LIST_DIR}/WindowsLineEnds.cmake
  COMMENT "Packing zemk-windows.zip")
add_custom_target(zemk_windows_zip ALL DEPENDS ${ZEMK_WINDOWS_ZIP})
add_dependencies(zemk_windows_zip zemk_windows)

