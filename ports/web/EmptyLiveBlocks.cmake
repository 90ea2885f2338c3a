# Rewrites the generated block data for the page: the linked-in (live) copy of each
# block starts empty, and only its pristine copy carries the bytes. The page
# switches the machine on before every run, and switching on copies every block
# from its pristine copy (RepairEmbeddedBlocks), so the program sees the same
# bytes while the page downloads them once.
# cmake -DINPUT=generated.cpp -DOUTPUT=page.cpp -P EmptyLiveBlocks.cmake
file(READ ${INPUT} text)
string(REGEX MATCHALL "uint8_t [a-z0-9_]+_live\\[[0-9]+\\] = {[^}]*}" live_arrays "${text}")
list(LENGTH live_arrays count)
if(NOT count EQUAL 9)
  message(FATAL_ERROR "${INPUT}: expected the 9 live blocks, found ${count}")
endif()
string(REGEX REPLACE "(uint8_t [a-z0-9_]+_live\\[[0-9]+\\]) = {[^}]*}" "\\1{}" text "${text}")
file(WRITE ${OUTPUT} "${text}")
