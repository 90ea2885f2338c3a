// Text output: where glyphs hang from (x, y), how big they come out, and that
// only glyph pixels are written.
#include <gtest/gtest.h>

#include <string>

#include "platform/graph/graph.h"
#include "platform/graph/graph_internal.h"
#include "tests/platform/graph/text_fixture.h"

namespace graph_test {
namespace {

TEST_F(TextTest, BitmapCellsStartAtYAndGrowWithTheSize) {
  struct Case {
    int size, x, y, cell;
  };
  // Size 0 draws as size 1.
  const Case cases[] = {{1, 10, 20, 8}, {2, 10, 440, 16}, {3, 70, 30, 24}, {5, 300, 7, 40}, {0, 3, 3, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size));
    // "E" fills its cell's seven left columns and seven top rows.
    Extent e = ExtentOf(Drawn(DefaultFont, c.size, c.x, c.y, "E"));
    EXPECT_EQ(e.top, c.y);
    EXPECT_EQ(e.left, c.x);
    EXPECT_EQ(e.bottom, c.y + 7 * c.cell / 8 - 1);
    EXPECT_EQ(e.right, c.x + 7 * c.cell / 8 - 1);
  }
}

TEST_F(TextTest, FortyBitmapCellsAtSizeTwoSpanTheWholeWidth) {
  // The full block fills its cell, so forty of them leave no gap and no overlap.
  PixelSet line = Drawn(DefaultFont, 2, 0, 180, std::string(40, '\xDB'));
  EXPECT_EQ(line.size(), 640u * 16u);
  Extent e = ExtentOf(line);
  EXPECT_EQ(e.left, 0);
  EXPECT_EQ(e.right, 639);
  EXPECT_EQ(e.top, 180);
  EXPECT_EQ(e.bottom, 195);

  for (int k : {1, 17, 39}) {
    std::string text(40, ' ');
    text[static_cast<size_t>(k)] = 'E';
    EXPECT_EQ(ExtentOf(Drawn(DefaultFont, 2, 0, 0, text)).left, 16 * k) << "character " << k;
  }
}

TEST_F(TextTest, StrokedBaselineLiesTheWholeHeightBelowY) {
  RegisterStrokedFonts();
  const int x = 20, y = 30;
  for (const FontHeights& f : StrokedFonts) {
    for (int size : {0, 1, 2, 3, 4, 5, 7, 10}) {
      SCOPED_TRACE("font " + std::to_string(f.font) + " size " + std::to_string(size));
      const SizeFactor s = SizeFactors[size];
      const int baseline = y + (f.above + f.below) * s.num / s.den;
      const double above = f.above * s.num / static_cast<double>(s.den);
      const double below = f.below * s.num / static_cast<double>(s.den);

      Extent e = ExtentOf(Drawn(f.font, size, x, y, "E"));
      EXPECT_EQ(e.bottom, baseline);
      EXPECT_NEAR(baseline - e.top, above, 1.0);
      EXPECT_GE(e.left, x);

      Extent p = ExtentOf(Drawn(f.font, size, x, y, "p"));
      EXPECT_NEAR(p.bottom - baseline, below, 1.0);
    }
  }
}

TEST_F(TextTest, OnlyGlyphPixelsChangeAndTheCurrentPositionStays) {
  RegisterStrokedFonts();
  struct Case {
    int font, size;
  };
  for (Case c : {Case{0, 2}, Case{0, 3}, Case{1, 7}, Case{2, 0}, Case{3, 2}, Case{4, 4}}) {
    SCOPED_TRACE("font " + std::to_string(c.font) + " size " + std::to_string(c.size));
    PixelSet glyphs = Drawn(c.font, c.size, 15, 100, "Ag,M");
    ASSERT_FALSE(glyphs.empty());

    SetFillStyle(SolidFill, Cyan);
    Bar(0, 0, 639, 479);
    MoveTo(123, 45);
    SetColor(Yellow);
    OutTextXY(15, 100, "Ag,M");
    EXPECT_EQ(GetX(), 123);
    EXPECT_EQ(GetY(), 45);
    int wrong = 0;
    for (int py = 0; py < machine::ScreenHeight; ++py)
      for (int px = 0; px < machine::ScreenWidth; ++px)
        wrong += Screen().At(px, py) != (glyphs.count({px, py}) ? Yellow : Cyan);
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(TextTest, SizeIsClampedToZeroThroughTen) {
  RegisterStrokedFonts();
  struct Case {
    int given, kept;
  };
  for (Case c : {Case{-5, 0}, Case{11, 10}, Case{200, 10}, Case{7, 7}}) {
    SetTextStyle(TriplexFont, 0, c.given);
    EXPECT_EQ(gfx::Graph().text.size, c.kept) << "given " << c.given;
  }
  for (int font : {DefaultFont, TriplexFont}) {
    EXPECT_EQ(Drawn(font, 13, 0, 0, "W"), Drawn(font, 10, 0, 0, "W")) << "font " << font;
  }
}

TEST_F(TextTest, UnregisteredStrokedFontDrawsWithTheBitmapFont) {
  EXPECT_EQ(Drawn(TriplexFont, 2, 10, 10, "Hello"), Drawn(DefaultFont, 2, 10, 10, "Hello"));
  EXPECT_EQ(Drawn(SmallFont, 0, 10, 10, "EXIT"), Drawn(DefaultFont, 1, 10, 10, "EXIT"));
  RegisterStrokedFonts();
  EXPECT_NE(Drawn(TriplexFont, 2, 10, 10, "Hello"), Drawn(DefaultFont, 2, 10, 10, "Hello"));
}

TEST_F(TextTest, ForgottenRegistrationsFallBackAgain) {
  RegisterStrokedFonts();
  PixelSet stroked = Drawn(SansSerifFont, 2, 10, 10, "MOLBE");
  gfx::ResetGraphicsLibrary();
  int16_t driver = Detect, mode = 0;
  InitGraph(driver, mode, "");
  EXPECT_NE(Drawn(SansSerifFont, 2, 10, 10, "MOLBE"), stroked);
  EXPECT_EQ(Drawn(SansSerifFont, 2, 10, 10, "MOLBE"), Drawn(DefaultFont, 2, 10, 10, "MOLBE"));
}

TEST_F(TextTest, StrokedLinesFitWhereTheScreensPutThem) {
  // The program's stroked texts and the room their screens leave them: the
  // credits' studio names are followed by an 8x8 word (at x 330 and 340), the
  // status-bar texts must stay inside the bar (up to x 620), the title on the
  // screen. Too wide a face overlaps; too narrow a one leaves gaps.
  RegisterStrokedFonts();
  struct Case {
    int font, size, x, y;
    const char* text;
    int min_right, max_right;
  };
  const Case cases[] = {
      {TriplexFont, 7, 50, 200, "VELTRAMOSK", 300, 639},
      {TriplexFont, 3, 10, 430, " NO BOMBS NEAR .  YOU WILL DIE, BUT NOT HERE", 450, 620},
      {SansSerifFont, 3, 15, 430, "WARNING: THE FURTHER THE MORE DIFFICULT TO PLAY", 450, 620},
      {TriplexFont, 5, 285, 61, "ux", 315, 329},
      {SansSerifFont, 2, 276, 113, "MOLBE", 325, 339},
  };
  for (const Case& c : cases) {
    Extent e = ExtentOf(Drawn(c.font, c.size, c.x, c.y, c.text));
    EXPECT_GE(e.left, c.x) << c.text;
    EXPECT_GE(e.right, c.min_right) << c.text;
    EXPECT_LE(e.right, c.max_right) << c.text;
  }
}

// The exit label of the small cells: inside its cell, and the I clear of the X and
// the T by an empty column each (narrowed, the face put the I on the T's bar). The
// E's bars end where the X's arms begin, as the face is drawn at this size.
TEST_F(TextTest, SmallCellsExitLabelFitsItsCellWithItsLettersApart) {
  RegisterStrokedFonts();
  const Extent label = ExtentOf(Drawn(SmallFont, 0, 49, 22, "EXIT"));
  // Inside the grid's three-pixel lines at x 45..47 and 73..75, y 13..15 and 41..43.
  EXPECT_GE(label.left, 48);
  EXPECT_LE(label.right, 72);
  EXPECT_GE(label.top, 16);
  EXPECT_LE(label.bottom, 40);
  // A letter's pixels are those its prefix of the label adds.
  const std::string text = "EXIT";
  PixelSet so_far;
  Extent before;
  for (size_t n = 1; n <= text.size(); ++n) {
    const PixelSet drawn = Drawn(SmallFont, 0, 49, 22, text.substr(0, n));
    PixelSet letter;
    for (const Pixel& p : drawn)
      if (!so_far.count(p)) letter.insert(p);
    const Extent e = ExtentOf(letter);
    if (n > 2) {
      EXPECT_GT(e.left, before.right + 1) << text[n - 2] << " and " << text[n - 1] << " touch";
    }
    before = e;
    so_far = drawn;
  }
}

TEST_F(TextTest, VerticalTextReadsUpwardFromY) {
  // The horizontal layout turned a quarter counter-clockwise about (x, y).
  const int x = 200, y = 300;
  PixelSet flat = Drawn(DefaultFont, 2, x, y, "Ab");
  PixelSet turned;
  for (auto [px, py] : flat) turned.insert({x + (py - y), y - (px - x)});
  EXPECT_EQ(Drawn(DefaultFont, 2, x, y, "Ab", 1), turned);

  RegisterStrokedFonts();
  Extent h = ExtentOf(Drawn(TriplexFont, 4, x, y, "EXIT"));
  Extent v = ExtentOf(Drawn(TriplexFont, 4, x, y, "EXIT", 1));
  EXPECT_NEAR(v.left - x, h.top - y, 1);
  EXPECT_NEAR(v.right - x, h.bottom - y, 1);
  EXPECT_NEAR(y - v.bottom, h.left - x, 1);
  EXPECT_NEAR(y - v.top, h.right - x, 1);
}

TEST_F(TextTest, BitmapFontFollowsThePcCharacterSet) {
  struct Case {
    const char* text;
    size_t pixels;  // at size 1; 0: blank
    bool exact;
  };
  const Case cases[] = {
      {"\xDB", 64, true},  // full block
      {"\xDF", 32, true},  // upper half block
      {"\xB0", 0, false},  // light shade
      {"\x82", 0, false},  // e acute
      {"\x9C", 0, false},  // pound sign
      {"\xC4", 8, true},   // box drawing: one horizontal line
      {" ", 0, true},
  };
  for (const Case& c : cases) {
    PixelSet drawn = Drawn(DefaultFont, 1, 0, 0, c.text);
    if (c.exact)
      EXPECT_EQ(drawn.size(), c.pixels) << static_cast<int>(static_cast<unsigned char>(c.text[0]));
    else
      EXPECT_FALSE(drawn.empty()) << static_cast<int>(static_cast<unsigned char>(c.text[0]));
  }
  // The upper half block fills the top four rows.
  Extent half = ExtentOf(Drawn(DefaultFont, 1, 0, 0, "\xDF"));
  EXPECT_EQ(half.bottom, 3);
}

TEST_F(TextTest, StrokedFontsSkipCharactersTheyLack) {
  RegisterStrokedFonts();
  EXPECT_TRUE(Drawn(TriplexFont, 4, 0, 0, "\xDB\x82").empty());
  EXPECT_EQ(Drawn(TriplexFont, 4, 0, 0, "A\xDB"), Drawn(TriplexFont, 4, 0, 0, "A"));
}

}  // namespace
}  // namespace graph_test
