/*
 * Checks how the text screen becomes pixels: font bytes, colours, blink and cursor phases, whole
 * renders, and the spans of rows that need redrawing. Screen cells count from row 1 and column 1,
 * pixels from 0, and a cell is 8 by 16 pixels, so a cell starts at x = (column - 1) * 8 and y =
 * (row - 1) * 16. What is drawn depends on the Screen and on a Phases value, which says whether
 * blinking text and the cursor are showing. The last test joins the parts: changedRows gives a
 * span, and render draws just that over an older image.
 */
#include "platform/text_mode/text_mode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "platform/text_mode/vga_font.h"

namespace {

using textmode::Image;
using textmode::Phases;
using textmode::Pixel;

// Pixels lie row after row, so (632, 16) is index 16 * 640 + 632 = 10872. Nothing is checked here:
// x and y must lie inside the image.
Pixel at(const Image& image, int x, int y) { return image[static_cast<std::size_t>(y * textmode::kImageWidth + x)]; }

// The glyphs as the VGA font draws them, written out here so that a font
// read in the wrong order or through the wrong code page shows up.
TEST(VgaFont, CodePage437GlyphsOfTheVgaFont) {
  struct Case {
    unsigned char ch;
    vgafont::Glyph rows;
  };
  const Case cases[] = {
      {'A', {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00}},
      {0x84, {0x00, 0x00, 0xCC, 0x00, 0x00, 0x78, 0x0C, 0x7C, 0xCC, 0xCC, 0xCC, 0x76, 0x00, 0x00, 0x00, 0x00}},  // ä
      {0xCD, {0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},  // ═
      {0xDB, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},  // █
      {0x01, {0x00, 0x00, 0x7E, 0x81, 0xA5, 0x81, 0x81, 0xBD, 0x99, 0x81, 0x81, 0x7E, 0x00, 0x00, 0x00, 0x00}},  // ☺
      {' ', {}},
      {0x00, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(vgafont::glyph(c.ch), c.rows) << int(c.ch);
}

TEST(TextMode, VgaColoursAndPaletteWidening) {
  const Pixel expected[16] = {0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA,
                              0xFFAA5500, 0xFFAAAAAA, 0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF,
                              0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(textmode::textColour(c), expected[c]) << c;
  // Palette parts run from 0 to 63 and widen to 0 to 255 with both ends exact. The expected values
  // equal v * 4 + v / 16 in whole numbers: 32 gives 128 + 2 = 0x82, and 62 gives 248 + 3 = 0xFB.
  EXPECT_EQ(textmode::paletteColour({63, 0, 32}), 0xFFFF0082u);
  EXPECT_EQ(textmode::paletteColour({1, 62, 16}), 0xFF04FB41u);
}

TEST(TextMode, BlinkAndCursorFollowTheTextModesFrames) {
  struct Case {
    double seconds;
    bool blink;
    bool cursor;
  };
  // 16 frames of 70 a second shown, 16 hidden; the cursor 8 and 8.
  const Case cases[] = {
      {0.0, true, true},     {0.10, true, true},    {0.12, true, false},  {0.22, true, false},
      {0.235, false, true},  {0.34, false, true},   {0.35, false, false}, {0.46, true, true},
      {10.0, false, false},
  };
  // The frame is the whole part of seconds * 70. At 0.235 that is 16, the first frame with
  // blinking text hidden; at 10.0 it is 700, which is 28 into the 32-frame cycle, so both are
  // hidden.
  for (const Case& c : cases) {
    const Phases p = textmode::phasesAt(c.seconds);
    EXPECT_EQ(p.blinkShown, c.blink) << c.seconds;
    EXPECT_EQ(p.cursorShown, c.cursor) << c.seconds;
  }

  Screen plain;
  EXPECT_LT(textmode::nextPhaseChange(plain, 1.0), 0) << "nothing blinks: no reason to wake";
  Screen blinking;
  blinking.at(3, 3).attr.blink = true;
  // The answer is a moment on the same clock as the argument, not a wait: asked at 0.1, it is
  // 16/70, about 0.229. A negative answer means no change is coming.
  EXPECT_NEAR(textmode::nextPhaseChange(blinking, 0.1), 16.0 / 70, 1e-9);
  Screen cursor;
  cursor.cursorVisible = true;
  EXPECT_NEAR(textmode::nextPhaseChange(cursor, 0.1), 8.0 / 70, 1e-9);
  // Asked exactly on a change, it must give the following one; a caller that sleeps until the
  // returned time would otherwise be woken again at once.
  EXPECT_NEAR(textmode::nextPhaseChange(cursor, 8.0 / 70), 16.0 / 70, 1e-9);
  // The picture page has no blink and no cursor.
  cursor.graphicsMode = true;
  EXPECT_LT(textmode::nextPhaseChange(cursor, 0.1), 0);
}

TEST(TextMode, CellsBlinkingCellsAndTheCursor) {
  Screen s;
  s.at(1, 1) = {'A', {14, 1, false}};
  s.at(2, 80) = {0x84, {15, 4, true}};
  s.cursorVisible = true;
  s.cursorRow = 25;
  s.cursorColumn = 81;  // a pending wrap shows the cursor in column 80
  auto image = std::make_unique<Image>();
  // Both passes draw into the same image, so the second also proves that a hidden glyph is painted
  // over with its background, not left from the first.
  for (const bool blinkShown : {true, false}) {
    textmode::render(s, {blinkShown, true}, *image);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool a = vgafont::lit('A', x, y);
        EXPECT_EQ(at(*image, x, y), a ? 0xFFFFFF55u : 0xFF0000AAu) << x << "," << y;
        const bool ae = blinkShown && vgafont::lit(0x84, x, y);
        EXPECT_EQ(at(*image, 79 * 8 + x, 16 + y), ae ? 0xFFFFFFFFu : 0xFFAA0000u) << x << "," << y << " " << blinkShown;
        // The cursor is two scan lines, 13 and 14 of the cell, in the light grey of colour 7; the
        // cell's other lines stay black.
        const bool underline = y == 13 || y == 14;
        EXPECT_EQ(at(*image, 79 * 8 + x, 24 * 16 + y), underline ? 0xFFAAAAAAu : 0xFF000000u) << x << "," << y;
      }
  }
  textmode::render(s, {true, false}, *image);
  EXPECT_EQ(at(*image, 79 * 8, 24 * 16 + 13), 0xFF000000u) << "the cursor's dark phase";
}

TEST(TextMode, PicturePageDoubledWithTextOverIt) {
  Screen s;
  s.graphicsMode = true;
  s.graphics.palette[5] = {63, 0, 0};
  s.graphics.palette[9] = {0, 0, 21};
  s.graphics.pixels[0] = 5;
  s.graphics.pixels[319] = 9;
  // Each picture pixel covers 2 by 2 image pixels, so column 7 of the last line, 199, lands on x
  // 14 to 15 and y 398 to 399.
  s.graphics.pixels[199 * 320 + 7] = 5;
  s.at(10, 40) = {'A', {15, 0, true}};  // text on the page does not blink
  auto image = std::make_unique<Image>();
  // Both phases are off, so the letter can only appear if its blink attribute is ignored on the
  // picture page.
  textmode::render(s, {false, false}, *image);
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx) {
      EXPECT_EQ(at(*image, dx, dy), 0xFFFF0000u);
      EXPECT_EQ(at(*image, 638 + dx, dy), 0xFF000055u);
      EXPECT_EQ(at(*image, 14 + dx, 398 + dy), 0xFFFF0000u);
    }
  EXPECT_EQ(at(*image, 2, 0), 0xFF000000u);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(at(*image, 39 * 8 + x, 9 * 16 + y), vgafont::lit('A', x, y) ? 0xFFFFFFFFu : 0xFF000000u);
}

TEST(TextMode, ChangedRowsCoverWhatLooksDifferent) {
  Screen a;
  Screen b = a;
  const Phases on{true, true};
  const Phases off{false, false};
  auto span = textmode::changedRows(a, on, b, on);
  // First greater than last is the empty span: there is nothing to redraw.
  EXPECT_GT(span.first, span.last);
  b.at(7, 3).ch = 'x';
  b.at(12, 80).attr.bg = 2;
  span = textmode::changedRows(a, on, b, on);
  // The span is a single run from the first to the last differing row, so the unchanged rows 8 to
  // 11 are inside it. A background colour counts as much as a character.
  EXPECT_EQ(span.first, 7);
  EXPECT_EQ(span.last, 12);
  // A blink turn changes only the rows with blinking cells.
  Screen c = a;
  c.at(20, 1).attr.blink = true;
  span = textmode::changedRows(c, on, c, off);
  EXPECT_EQ(span.first, 20);
  EXPECT_EQ(span.last, 20);
  // The cursor moving repaints where it was and where it is.
  Screen d = a;
  d.cursorVisible = true;
  d.cursorRow = 4;
  Screen e = d;
  e.cursorRow = 9;
  span = textmode::changedRows(d, on, e, on);
  EXPECT_EQ(span.first, 4);
  EXPECT_EQ(span.last, 9);
  // Any change of the picture is everything.
  Screen f = a;
  f.graphicsMode = true;
  Screen g = f;
  // No pixel was set to entry 200, yet all 25 rows are expected: the palette is compared as a
  // whole, without asking which entries are in use.
  g.graphics.palette[200][0] = 1;
  span = textmode::changedRows(f, on, g, on);
  EXPECT_EQ(span.first, 1);
  EXPECT_EQ(span.last, 25);
}

// Drawing only the rows that changed over the last image gives the image
// a whole drawing would: in text mode, and on the picture page, where a
// letter rubbed out must give its pixels back to the picture.
TEST(TextMode, ChangedRowsDrawnOverTheLastImageMatchAWholeDrawing) {
  Screen text;
  text.at(3, 5) = {'A', {14, 1, true}};
  text.cursorVisible = true;
  text.cursorRow = 3;
  Screen page = text;
  page.graphicsMode = true;
  // 320 leaves 5 when divided by 7, so each picture line starts at a different colour from the one
  // above, and pixels restored from a neighbouring line would not match.
  for (std::size_t i = 0; i < page.graphics.pixels.size(); ++i) page.graphics.pixels[i] = static_cast<std::uint8_t>(i % 7);
  for (int c = 0; c < 7; ++c) page.graphics.palette[static_cast<std::size_t>(c)] = {static_cast<std::uint8_t>(9 * c), 20, 63};

  for (const Screen& before : {text, page}) {
    Screen after = before;
    after.at(3, 5).ch = ' ';
    after.at(17, 80) = {0xDB, {12, 0, false}};
    after.cursorRow = 12;
    const Phases phases{false, true};
    const textmode::RowSpan rows = textmode::changedRows(before, phases, after, phases);
    EXPECT_EQ(rows.first, 3);
    EXPECT_EQ(rows.last, 17);
    auto partly = std::make_unique<Image>();
    // The older image has to be complete first, since the partial render leaves the rows outside
    // the span as they were.
    textmode::render(before, phases, *partly);
    textmode::render(after, phases, *partly, rows);
    auto wholly = std::make_unique<Image>();
    textmode::render(after, phases, *wholly);
    EXPECT_TRUE(*partly == *wholly) << (before.graphicsMode ? "picture page" : "text");
  }
}

}  // namespace
