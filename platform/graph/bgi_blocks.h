// The linked-in driver and font blocks (declared in graph.h) found by name, damaged
// on purpose to exercise a failed registration, and put back as they were built.
#pragma once

#include <string_view>

#include "platform/graph/graph.h"

// The nine blocks in the order the start-up registers them:
// CGA, EGA/VGA, Herc, AT&T, PC 3270 (drivers), Gothic, SansSerif, Small, Triplex (fonts).
const EmbeddedBlock* FindEmbeddedBlock(std::string_view name);

// Damages a block so that its registration fails (for exercising the failure path).
// Returns false for an unknown name.
bool CorruptEmbeddedBlock(std::string_view name);
// Puts every damaged block back as it was built.
void RepairEmbeddedBlocks();
