// Lookup, damage and repair of the linked-in driver and font blocks.
#include <cstring>

#include "platform/graph/bgi_blocks.h"
#include "platform/graph/fonts/block_data.h"
#include "platform/graph/fonts/block_format.h"

namespace {

const EmbeddedBlock* const Blocks[fontdata::BlockCount] = {
    &CgaDriverBlock,  &EgaVgaDriverBlock,  &HercDriverBlock, &AttDriverBlock,   &Pc3270DriverBlock,
    &GothicFontBlock, &SansSerifFontBlock, &SmallFontBlock,  &TriplexFontBlock,
};

}  // namespace

const EmbeddedBlock* FindEmbeddedBlock(std::string_view name) {
  for (const EmbeddedBlock* b : Blocks)
    if (b->name == name) return b;
  return nullptr;
}

bool CorruptEmbeddedBlock(std::string_view name) {
  const EmbeddedBlock* b = FindEmbeddedBlock(name);
  if (!b) return false;
  // One flipped byte in the middle of the payload: the header still reads
  // well, so it is the payload checksum that has to catch it.
  size_t at = blockfmt::HeaderSize + (b->size - blockfmt::HeaderSize) / 2;
  b->data[at] ^= 0x5A;
  return true;
}

void RepairEmbeddedBlocks() {
  for (size_t i = 0; i < fontdata::BlockCount; ++i)
    std::memcpy(Blocks[i]->data, fontdata::Pristine[i], Blocks[i]->size);
}
