// Registration of the linked-in driver and font blocks: intact blocks register,
// damaged ones fail with their error code and message line, repair restores.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/startup.h"
#include "platform/graph/bgi_blocks.h"
#include "platform/graph/fonts/block_format.h"
#include "platform/graph/graph.h"
#include "platform/machine/machine.h"
#include "tests/platform/graph/text_fixture.h"

namespace graph_test {
namespace {

// Registers the driver and font blocks intact, damaged and repaired, and checks the returned
// number or error code against a table. One group of tests damages the embedded blocks in place
// and has to repair them before going on, another works on copies. Reseal serves the copies whose
// checksums must hold so that the payload parse is what fails. One test runs the whole program
// with a damaged block and looks at its exit code and console.
struct Row {
  const char* name;
  const EmbeddedBlock* block;
  bool font;
  int number;
};

// In the order the start-up registers them.
const Row Rows[] = {
    {"CGA", &CgaDriverBlock, false, 1},          {"EGA/VGA", &EgaVgaDriverBlock, false, 9},
    {"Herc", &HercDriverBlock, false, 7},        {"AT&T", &AttDriverBlock, false, 8},
    {"PC 3270", &Pc3270DriverBlock, false, 10},  {"Gothic", &GothicFontBlock, true, 4},
    {"SansSerif", &SansSerifFontBlock, true, 3}, {"Small", &SmallFontBlock, true, 2},
    {"Triplex", &TriplexFontBlock, true, 1},
};

// Returns the block's number on success and otherwise the error code, which Failure gives for the
// same row.
int Register(const Row& r, const void* data) { return r.font ? RegisterBGIfont(data) : RegisterBGIdriver(data); }
int Failure(const Row& r) { return r.font ? grInvalidFont : grInvalidDriver; }

using Registration = test::MachineTest;

TEST_F(Registration, EveryBlockIsFoundByItsNameAndRegisters) {
  for (const Row& r : Rows) {
    SCOPED_TRACE(r.name);
    const EmbeddedBlock* b = FindEmbeddedBlock(r.name);
    // The address must match, not just the contents; a failure ends the test before b is used.
    ASSERT_EQ(b, r.block);
    EXPECT_EQ(b->name, r.name);
    EXPECT_GT(b->size, blockfmt::HeaderSize);
    EXPECT_EQ(Register(r, b->data), r.number);
    EXPECT_EQ(GraphResult(), grOk);
  }
  // Names must match exactly: part of a name, another case or a trailing space finds nothing.
  for (const char* unknown : {"", "EGA", "triplex", "Triplex ", "IBM 8514"})
    EXPECT_EQ(FindEmbeddedBlock(unknown), nullptr);
  EXPECT_FALSE(CorruptEmbeddedBlock("Courier"));
}

TEST_F(Registration, DamagedBlockFailsWithItsCodeAndMessageAndRepairRestoresIt) {
  for (const Row& r : Rows) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(CorruptEmbeddedBlock(r.name));
    EXPECT_EQ(Register(r, r.block->data), Failure(r));
    // Kept in a variable because reading the result resets it, as the second read below shows.
    const int code = GraphResult();
    EXPECT_EQ(code, Failure(r));
    EXPECT_EQ(GraphResult(), grOk);
    EXPECT_STREQ(GraphErrorMsg(code), r.font ? "Invalid font file ()" : "Invalid device driver file ()");
    // The others are untouched.
    for (const Row& other : Rows) {
      if (&other != &r) {
        EXPECT_EQ(Register(other, other.block->data), other.number) << other.name;
      }
    }

    // Needed at the end of each round: the next one expects only its own block to be damaged.
    RepairEmbeddedBlocks();
    EXPECT_EQ(Register(r, r.block->data), r.number);
    EXPECT_EQ(GraphResult(), grOk);
  }
}

TEST_F(Registration, StartUpNamesTheDamagedBlockAndEndsWithCodeOne) {
  for (const Row& r : Rows) {
    SCOPED_TRACE(r.name);
    // A run that got past the registrations would wait for keys: the time limit ends it.
    scripted::ScriptedHost::Options options;
    // Ten seconds in nanoseconds.
    options.until_ns = 10'000'000'000ull;
    scripted::ScriptedHost bounded(M(), options);
    // The damage is done by the function passed along with the program. A failed ASSERT_TRUE in it
    // leaves only that function, not the test.
    const host::RunEnd end = host::RunProgram(
        {ClearGlobalData, ZemkMain, [&r](machine::Machine&) { ASSERT_TRUE(CorruptEmbeddedBlock(r.name)); }}, bounded);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.exit_code, 1);
    const std::string expected =
        std::string(r.name) + ": " + (r.font ? "Invalid font file ()" : "Invalid device driver file ()");
    // Compares the whole console, so a second line, say from a later block, would fail too.
    EXPECT_EQ(bounded.ConsoleLines(), std::vector<std::string>{expected});
  }
}

TEST_F(Registration, EveryByteOfTheHeaderAndPayloadIsChecked) {
  for (const Row& r : {Rows[1], Rows[8]}) {
    const std::vector<uint8_t> intact(r.block->data, r.block->data + r.block->size);
    // Among these, 6 holds the number, 20 the low byte of the payload size, and 24 and 28 start
    // the two checksums; the last offset is the final payload byte.
    const size_t offsets[] = {0, 3, 4, 6, 8, 19, 20, 23, 24, 28, 31, 32, intact.size() / 3, intact.size() - 1};
    for (size_t at : offsets) {
      std::vector<uint8_t> copy = intact;
      // One flipped bit is enough, as a CRC-32 detects any single-bit change. Each round starts
      // from a new copy, so the damage does not add up.
      copy[at] ^= 0x01;
      EXPECT_EQ(Register(r, copy.data()), Failure(r)) << r.name << " byte " << at;
    }
    // The result was not read in the loop, so the failure is still pending here.
    EXPECT_EQ(GraphResult(), Failure(r));
    std::vector<uint8_t> copy = intact;
    // The copy lies at another address and still registers, so the contents decide, not the
    // location.
    EXPECT_EQ(Register(r, copy.data()), r.number) << r.name << " intact copy";
  }
}

TEST_F(Registration, BlockOfTheOtherKindOrNoneIsRejected) {
  EXPECT_EQ(RegisterBGIfont(EgaVgaDriverBlock.data), grInvalidFont);
  EXPECT_EQ(RegisterBGIdriver(TriplexFontBlock.data), grInvalidDriver);
  EXPECT_EQ(RegisterBGIfont(nullptr), grInvalidFont);
  EXPECT_EQ(RegisterBGIdriver(nullptr), grInvalidDriver);
  uint8_t zeros[64] = {};
  EXPECT_EQ(RegisterBGIfont(zeros), grInvalidFont);
  EXPECT_EQ(RegisterBGIdriver(zeros), grInvalidDriver);
}

// Rewrites both checksums, so that only the parse of the payload can object.
void Reseal(std::vector<uint8_t>& block) {
  // Stores the value low byte first.
  auto put32 = [&](size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) block[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  // This checksum is itself stored in the header, so it goes in before the header is summed.
  put32(24, blockfmt::Crc32(block.data() + blockfmt::HeaderSize, block.size() - blockfmt::HeaderSize));
  put32(28, blockfmt::Crc32(block.data(), blockfmt::HeaderChecked));
}

TEST_F(Registration, PayloadThatChecksOutButDoesNotParseIsRejected) {
  struct Case {
    const char* what;
    const Row& row;
    void (*damage)(std::vector<uint8_t>&);
  };
  // Being constexpr, P can be used in the lambdas without a capture; a lambda with captures would
  // not convert to the function pointer in Case.
  constexpr size_t P = blockfmt::HeaderSize;
  const Case cases[] = {
      {"glyph table longer than the payload", Rows[8], [](std::vector<uint8_t>& b) { b[P + 1] = 255; }},
      {"no glyphs", Rows[8], [](std::vector<uint8_t>& b) { b[P + 1] = 0; }},
      {"font number out of range", Rows[8], [](std::vector<uint8_t>& b) { b[6] = 5; }},
      {"first point draws", Rows[8],
       [](std::vector<uint8_t>& b) {
         // Byte P + 1 is the glyph count, so the points begin after the prefix and that many table
         // entries.
         const size_t points = P + blockfmt::FontPrefixSize + b[P + 1] * blockfmt::GlyphEntrySize;
         b[points] = blockfmt::PenDraw;
       }},
      {"unknown pen", Rows[7], [](std::vector<uint8_t>& b) { b[b.size() - blockfmt::PointSize] = 7; }},
      {"glyph points past the end", Rows[6],
       [](std::vector<uint8_t>& b) {
         // The entry of the last glyph; its bytes 2 and 3 become 0x7FFF, far more than the payload
         // holds.
         const size_t last = P + blockfmt::FontPrefixSize + (b[P + 1] - 1u) * blockfmt::GlyphEntrySize;
         b[last + 2] = 0xFF;
         b[last + 3] = 0x7F;
       }},
      {"no modes", Rows[0], [](std::vector<uint8_t>& b) { b[P] = 0; }},
      {"more modes than data", Rows[1], [](std::vector<uint8_t>& b) { b[P] = static_cast<uint8_t>(b[P] + 1); }},
      {"data after the modes", Rows[2],
       [](std::vector<uint8_t>& b) {
         // The size byte grows along with the data, so the length agrees and only the leftover
         // byte is wrong.
         b.push_back(0);
         b[20] = static_cast<uint8_t>(b[20] + 1);
       }},
      {"mode of zero width", Rows[3],
       [](std::vector<uint8_t>& b) {
         // Clears both bytes of the first mode's width.
         b[P + blockfmt::DriverPrefixSize + 2] = 0;
         b[P + blockfmt::DriverPrefixSize + 3] = 0;
       }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> block(c.row.block->data, c.row.block->data + c.row.block->size);
    c.damage(block);
    // Must come after the damage; otherwise the checksums would reject the block before its
    // payload is parsed.
    Reseal(block);
    EXPECT_EQ(Register(c.row, block.data()), Failure(c.row)) << c.what;
  }
}

}  // namespace
}  // namespace graph_test
