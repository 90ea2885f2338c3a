# zemk::opl: the FM emulator the emulated machine links. On Linux that is the
# system's libadplug; with ZEMK_ADPLUG_FROM_SOURCE, or where no libadplug is to be
# found (the cross builds), AdPlug's Nuked OPL3 built from Debian's adplug source package.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/DebianSources.cmake)

option(ZEMK_ADPLUG_FROM_SOURCE "Build AdPlug's Nuked OPL3 from Debian's adplug source package instead of linking libadplug" OFF)

add_library(zemk_opl INTERFACE)
add_library(zemk::opl ALIAS zemk_opl)
if(ZEMK_ADPLUG_FROM_SOURCE OR CMAKE_CROSSCOMPILING)
  include(${CMAKE_CURRENT_LIST_DIR}/NukedOpl.cmake)
  target_link_libraries(zemk_opl INTERFACE zemk_nuked_opl)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ADPLUG REQUIRED IMPORTED_TARGET adplug)
  zemk_debian_source(adplug _zemk_adplug_tree)
  if(_zemk_adplug_tree)
    # Where the source is at hand too, a program with the property ZEMK_OPL_FROM_SOURCE
    # links the emulator built from it, so that a test can compare the two.
    include(${CMAKE_CURRENT_LIST_DIR}/NukedOpl.cmake)
    target_link_libraries(zemk_opl INTERFACE
      "$<IF:$<BOOL:$<TARGET_PROPERTY:ZEMK_OPL_FROM_SOURCE>>,zemk_nuked_opl,PkgConfig::ADPLUG>")
  else()
    target_link_libraries(zemk_opl INTERFACE PkgConfig::ADPLUG)
  endif()
endif()
