# Where scripts/fetch-debian-sources.sh leaves Debian's source packages: one folder a
# package, its unpacked tree reached through the link PACKAGE/tree.
include_guard(GLOBAL)
get_filename_component(_zemk_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
if(DEFINED ENV{ZEMK_DEBIAN_SOURCES})
  set(_zemk_sources_default "$ENV{ZEMK_DEBIAN_SOURCES}")
else()
  set(_zemk_sources_default "${_zemk_root}/build-deps/debian-sources")
endif()
set(ZEMK_DEBIAN_SOURCES "${_zemk_sources_default}" CACHE PATH
    "Folder of the Debian source packages fetched by scripts/fetch-debian-sources.sh")

# zemk_debian_source(PACKAGE VAR): VAR is the unpacked tree of PACKAGE, or VAR-NOTFOUND.
function(zemk_debian_source package var)
  set(tree "${ZEMK_DEBIAN_SOURCES}/${package}/tree")
  if(IS_DIRECTORY "${tree}")
    get_filename_component(tree "${tree}" REALPATH)
    set(${var} "${tree}" PARENT_SCOPE)
  else()
    set(${var} "${var}-NOTFOUND" PARENT_SCOPE)
  endif()
endfunction()
