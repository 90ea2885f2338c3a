// The data the build-time generator writes: the 8x8 bitmap font and the nine
// driver and font blocks, each once as linked in (writable, so that a block can
// be damaged on purpose) and once as built.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/graph/bgi_blocks.h"

namespace fontdata {

// Glyphs of the IBM PC character set, 8 rows a glyph, most significant bit leftmost.
extern const uint8_t BitmapFont8x8[256][8];

constexpr size_t BlockCount = 9;
// The blocks as built, in the order the start-up registers them.
extern const uint8_t* const Pristine[BlockCount];

}  // namespace fontdata
