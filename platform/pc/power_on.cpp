#include "platform/pc/power_on.h"

#include "platform/graph/bgi_blocks.h"
#include "platform/graph/graph_internal.h"
#include "platform/machine/machine.h"
#include "platform/pc/pc.h"

void PowerOn() {
  machine::TheMachine().Reset();
  gfx::ResetGraphicsLibrary();
  RepairEmbeddedBlocks();
  // The PC services' own globals start at zero like every program's.
  RandomSeed = 0;
  DelayLoopCount = 0;
}
