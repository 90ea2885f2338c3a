# zemk::png for the ports: libpng compiled from Debian's libpng1.6 source package with
# the configuration it ships prebuilt, so that screenshots come out byte for byte as
# the native build's, over the port's zemk::zlib.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/DebianSources.cmake)

zemk_debian_source(libpng1.6 ZEMK_LIBPNG_TREE)
if(NOT ZEMK_LIBPNG_TREE)
  message(FATAL_ERROR "libpng's source is not in ${ZEMK_DEBIAN_SOURCES}: run scripts/install-deps.sh sources")
endif()
set(_zemk_png_include ${CMAKE_BINARY_DIR}/libpng-source/include)
configure_file(${ZEMK_LIBPNG_TREE}/scripts/pnglibconf.h.prebuilt ${_zemk_png_include}/pnglibconf.h COPYONLY)
foreach(header png.h pngconf.h)
  configure_file(${ZEMK_LIBPNG_TREE}/${header} ${_zemk_png_include}/${header} COPYONLY)
endforeach()
set(_zemk_png_sources png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans
                      pngwio pngwrite pngwtran pngwutil)
list(TRANSFORM _zemk_png_sources PREPEND ${ZEMK_LIBPNG_TREE}/)
list(TRANSFORM _zemk_png_sources APPEND .c)
add_library(zemk_libpng STATIC ${_zemk_png_sources})
target_include_directories(zemk_libpng SYSTEM PUBLIC ${_zemk_png_include})
target_include_directories(zemk_libpng PRIVATE ${ZEMK_LIBPNG_TREE})
target_link_libraries(zemk_libpng PUBLIC zemk::zlib)
add_library(zemk::png ALIAS zemk_libpng)
