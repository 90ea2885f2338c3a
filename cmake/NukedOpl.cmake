# zemk_nuked_opl: AdPlug's Nuked OPL3 emulator (nukedopl.c) and its CNemuopl wrapper,
# built from Debian's adplug source package (LGPL-2.1 or later) for any target. Its
# headers are reached as <adplug/nemuopl.h>, as with the system's libadplug-dev.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/DebianSources.cmake)

zemk_debian_source(adplug ZEMK_ADPLUG_TREE)
if(NOT ZEMK_ADPLUG_TREE)
  message(FATAL_ERROR "AdPlug's source is not in ${ZEMK_DEBIAN_SOURCES}: run scripts/install-deps.sh sources")
endif()

set(_zemk_nuked_include ${CMAKE_BINARY_DIR}/adplug-source/include)
foreach(header nemuopl.h opl.h nukedopl.h)
  configure_file(${ZEMK_ADPLUG_TREE}/src/${header} ${_zemk_nuked_include}/adplug/${header} COPYONLY)
endforeach()
add_library(zemk_nuked_opl STATIC ${ZEMK_ADPLUG_TREE}/src/nukedopl.c ${ZEMK_ADPLUG_TREE}/src/nemuopl.cpp)
target_include_directories(zemk_nuked_opl SYSTEM PUBLIC ${_zemk_nuked_include})
