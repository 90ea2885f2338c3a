# zemk_library(NAME FOLDER...): a static library from every .cpp of the given folders
# of the project (relative to ZEMK_ROOT), with the project's root as its include path.
# The Linux, Windows and browser builds all make their libraries with it.
function(zemk_library name)
  set(sources)
  foreach(dir IN LISTS ARGN)
    file(GLOB dir_sources CONFIGURE_DEPENDS ${ZEMK_ROOT}/${dir}/*.cpp)
    list(APPEND sources ${dir_sources})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${ZEMK_ROOT})
  target_compile_options(${name} PRIVATE ${ZEMK_WARNINGS})
endfunction()
