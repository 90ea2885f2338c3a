#include "platform/power_on.h"

#include "platform/bgi_blocks.h"
#include "platform/graph_internal.h"
#include "platform/machine/machine.h"
#include "platform/pc.h"

void PowerOn() {
  machine::TheMachine().Reset();
  gfx::ResetGraphicsLibrary();
  RepairEmbeddedBlocks();
  // The PC services' own globals start at zero like every program's.
  RandomSeed = 0;
  DelayLoopCount = 0;
}
