#include "platform/power_on.h"

#include "platform/bgi_blocks.h"
#include "platform/graph_internal.h"
#include "platform/machine/machine.h"

void PowerOn() {
  machine::TheMachine().Reset();
  gfx::ResetGraphicsLibrary();
  RepairEmbeddedBlocks();
}
