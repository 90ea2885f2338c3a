// Placeholder blocks; the build-time font and driver blocks replace them.
#include "platform/bgi_blocks.h"
// Nine named blocks all point at one zeroed four-byte buffer, so a write through one would show in
// all; the lookup hands none of them out.
static uint8_t dummy[4];
const EmbeddedBlock CgaDriverBlock{"CGA", dummy, 4};
const EmbeddedBlock EgaVgaDriverBlock{"EGA/VGA", dummy, 4};
const EmbeddedBlock HercDriverBlock{"Herc", dummy, 4};
const EmbeddedBlock AttDriverBlock{"AT&T", dummy, 4};
const EmbeddedBlock Pc3270DriverBlock{"PC 3270", dummy, 4};
const EmbeddedBlock GothicFontBlock{"Gothic", dummy, 4};
const EmbeddedBlock SansSerifFontBlock{"SansSerif", dummy, 4};
const EmbeddedBlock SmallFontBlock{"Small", dummy, 4};
const EmbeddedBlock TriplexFontBlock{"Triplex", dummy, 4};
// Null even for the names defined above, so callers must test the result before using it.
const EmbeddedBlock* FindEmbeddedBlock(std::string_view) { return nullptr; }
// False matches the lookup, which knows no name.
bool CorruptEmbeddedBlock(std::string_view) { return false; }
void RepairEmbeddedBlocks() {}
