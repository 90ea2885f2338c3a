# zemk_zlib: zlib's deflate and inflate, compiled from Debian's zlib source package
# (the same release the native build links), for libpng in the browser port.
include_guard(GLOBAL)
include(${ZEMK_ROOT}/cmake/DebianSources.cmake)

zemk_debian_source(zlib ZEMK_ZLIB_TREE)
if(NOT ZEMK_ZLIB_TREE)
  message(FATAL_ERROR "zlib's source is not in ${ZEMK_DEBIAN_SOURCES}: run scripts/install-deps.sh sources")
endif()
set(_zemk_zlib_sources adler32 compress crc32 deflate infback inffast inflate inftrees trees uncompr zutil)
list(TRANSFORM _zemk_zlib_sources PREPEND ${ZEMK_ZLIB_TREE}/)
list(TRANSFORM _zemk_zlib_sources APPEND .c)
add_library(zemk_zlib STATIC ${_zemk_zlib_sources})
target_include_directories(zemk_zlib SYSTEM PUBLIC ${ZEMK_ZLIB_TREE})
target_compile_definitions(zemk_zlib PRIVATE HAVE_UNISTD_H HAVE_STDARG_H)
