// The graphics drivers and stroked fonts linked into the program as data blocks,
// in the graphics library's own block formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct EmbeddedBlock {
  std::string_view name;  // the name the start-up prints when its registration fails
  uint8_t* data;
  size_t size;
};

// The nine blocks in the order the start-up registers them:
// CGA, EGA/VGA, Herc, AT&T, PC 3270 (drivers), Gothic, SansSerif, Small, Triplex (fonts).
const EmbeddedBlock* FindEmbeddedBlock(std::string_view name);

extern const EmbeddedBlock CgaDriverBlock;
extern const EmbeddedBlock EgaVgaDriverBlock;
extern const EmbeddedBlock HercDriverBlock;
extern const EmbeddedBlock AttDriverBlock;
extern const EmbeddedBlock Pc3270DriverBlock;
extern const EmbeddedBlock GothicFontBlock;
extern const EmbeddedBlock SansSerifFontBlock;
extern const EmbeddedBlock SmallFontBlock;
extern const EmbeddedBlock TriplexFontBlock;

// Damages a block so that its registration fails (for exercising the failure path).
// Returns false for an unknown name.
bool CorruptEmbeddedBlock(std::string_view name);
// Puts every damaged block back as it was built.
void RepairEmbeddedBlocks();
