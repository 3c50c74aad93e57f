/*
 * Checks the pictures the game draws by itself out of block symbols, when no pictures module does
 * it. Colours are matched one at a time first, then a whole start-up picture is turned into cells
 * and compared with the module's, or measured against what each kind of terminal can show. The
 * last test covers what is kept between calls and how the player's choice of pictures is followed.
 * The picture is read from the game's data files, so these have to be found for the tests to mean
 * anything.
 */
#include "platform/terminal/symbol_pictures.h"

#include <gtest/gtest.h>

#include <set>

#include "start_up_picture.h"

namespace {

using termcolor::Depth;
using termpic::Mode;
using termpic::Symbols;

Screen lakePicture() { return startUpPicture("aloku2.pcx"); }

TEST(SymbolPictures, NearestColours) {
  // In 256 colours the cube's steps are 0, 95, 135, 175, 215 and 255. 0x5D8AB2 is 93, 138, 178,
  // nearest to steps 1, 2 and 3, so 16 + 36 + 12 + 3 = 67. The grey ramp starts at 8 and rises by
  // 10: 0x808080 is 128 = 8 + 12 * 10, so 232 + 12 = 244.
  const struct {
    std::uint32_t rgb;
    Depth depth;
    int colour;
  } cases[] = {
      // The cube and the grey ramp, never the theme's first sixteen.
      {0x000000, Depth::Colors256, 16},
      {0xFFFFFF, Depth::Colors256, 231},
      {0xFF0000, Depth::Colors256, 196},
      {0x5D8AB2, Depth::Colors256, 16 + 36 * 1 + 6 * 2 + 3},
      {0x808080, Depth::Colors256, 244},
      {0x0A0A0A, Depth::Colors256, 232},
      {0xEEEEEE, Depth::Colors256, 255},
      // The colours terminals show unless their theme says otherwise: the
      // text mode's brown is nearer their red than their yellow.
      {0x0000AA, Depth::Colors16, 4},
      {0xAA5500, Depth::Colors16, 1},
      {0xFF5555, Depth::Colors16, 9},
      {0x5050F0, Depth::Colors16, 12},
      {0xFFFFFF, Depth::Colors16, 15},
      {0x101010, Depth::Colors16, 0},
      {0xFFFFFF, Depth::Colors8, 7},
      {0xEE2222, Depth::Colors8, 1},
      {0x00A0A0, Depth::Colors8, 6},
      // Below 8 a direct-colour terminal takes a colour of its theme.
      {0x123456, Depth::Direct, 0x123456},
      {0x000000, Depth::Direct, 0x010101},
      {0x000007, Depth::Direct, 0x010101},
  };
  for (const auto& c : cases)
    EXPECT_EQ(termpic::nearestColour(c.rgb, c.depth), c.colour) << std::hex << c.rgb << " at depth " << int(c.depth);
}

// Without the module the pictures look as they do with it: the same cells
// from the same quadrants, and where the terminal's palette is fixed
// nearly always the same colours, from a table of the game's own where
// chafa's come from its palette.
TEST(SymbolPictures, TheLakeAsThePicturesModuleDrawsIt) {
  const Screen lake = lakePicture();
  const termpic::Environment env{{"TERM=xterm-256color"}, Depth::Colors256};
  for (const Depth depth : {Depth::Direct, Depth::Colors256}) {
    SCOPED_TRACE(int(depth));
    termpic::SymbolPictures own(Mode::Symbols, depth, Symbols::Blocks);
    termpic::Encoder module(env, {Mode::Symbols, depth, false}, true);
    // Both results are references into the object that drew them, so own and module must outlive
    // the comparison.
    const std::vector<termupdate::Look>& ours = own.symbolCells(lake, 25);
    const std::vector<termupdate::Look>& theirs = module.symbolCells(lake, 25);
    ASSERT_EQ(ours.size(), theirs.size());
    std::size_t same = 0;
    // On a blank the foreground cannot be seen, so a difference there does not count against the
    // cell.
    for (std::size_t i = 0; i < ours.size(); ++i)
      same += ours[i].ch == theirs[i].ch && ours[i].bg == theirs[i].bg && (ours[i].ch == U' ' || ours[i].fg == theirs[i].fg);
    // Multiplied out to stay in whole numbers: of 25 * 80 = 2000 cells at least 1800 must agree.
    EXPECT_GE(same * 100, ours.size() * 90) << same << " cells of " << ours.size() << " the same";
  }
}

TEST(SymbolPictures, APictureInEveryKindOfTerminal) {
  const Screen lake = lakePicture();
  struct Case {
    const char* what;
    Depth depth;
    Symbols symbols;
    std::set<char32_t> allowed;  // empty: any block symbol
    int highest;                 // colour number
  };
  // In colour a full cell can be a blank on a coloured background, but with symbols alone it takes
  // a full block, so only the monochrome console is allowed that one.
  const Case cases[] = {
      {"256 colours", Depth::Colors256, Symbols::Blocks, {}, 255},
      {"8 colours", Depth::Colors8, Symbols::Blocks, {}, 7},
      {"the Linux console", Depth::Colors8, Symbols::ConsoleShades, {U' ', U'░', U'▒'}, 7},
      {"monochrome", Depth::Mono, Symbols::Blocks, {}, 7},
      {"monochrome console", Depth::Mono, Symbols::ConsoleShades, {U' ', U'░', U'▒', U'█'}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    termpic::SymbolPictures pictures(Mode::Symbols, c.depth, c.symbols);
    const std::vector<termupdate::Look>& cells = pictures.symbolCells(lake, 24);
    ASSERT_EQ(cells.size(), 80u * 24);
    std::set<char32_t> used;
    std::set<int> colours;
    int painted = 0;
    for (const termupdate::Look& l : cells) {
      used.insert(l.ch);
      colours.insert(l.bg);
      // A blank's foreground never shows, so it must not help to reach the number of colours asked
      // for below.
      if (l.ch != U' ') colours.insert(l.fg);
      painted += l.ch != U' ' || l.bg != 16;
      EXPECT_LE(l.fg, c.highest);
      EXPECT_LE(l.bg, c.highest);
      if (!c.allowed.empty()) {
        EXPECT_TRUE(c.allowed.contains(l.ch)) << "U+" << std::hex << int(l.ch);
      }
      if (c.depth == Depth::Mono) {
        // A look made from the symbol alone has its default colours, so this fails if any colour
        // was set.
        EXPECT_EQ(l, termupdate::Look{l.ch}) << "the symbols alone, in the terminal's colours";
      }
    }
    EXPECT_GE(used.size(), 3u) << "shapes of a picture";
    EXPECT_GE(painted, 400) << "a picture, not a blank";
    if (c.depth != Depth::Mono) {
      EXPECT_GE(colours.size(), 6u);
    }
    // The night sky above is darker than the snow below.
    const auto lit = [&](int row) {
      // Counts the cells of a row that hold a symbol. Without colours that is the only sign of
      // brightness, so the top row of the 24 is expected to have fewer than the last.
      int n = 0;
      for (int col = 0; col < 80; ++col) n += cells[static_cast<std::size_t>(row * 80 + col)].ch != U' ';
      return n;
    };
    if (c.depth == Depth::Mono) {
      EXPECT_LT(lit(0), lit(23));
    }
  }
}

TEST(SymbolPictures, TheSamePageCostsNothingAndNoneDrawsNothing) {
  const Screen lake = lakePicture();
  termpic::SymbolPictures pictures(Mode::Symbols, Depth::Colors256, Symbols::Blocks);
  const std::vector<termupdate::Look>* first = &pictures.symbolCells(lake, 25);
  // The cells belong to the object and may be overwritten by the next page, so they are copied
  // before another one is drawn.
  const std::vector<termupdate::Look> copy = *first;
  // The same address shows that the kept cells were handed back and no new vector was returned.
  EXPECT_EQ(&pictures.symbolCells(lake, 25), first);
  Screen shifted = lake;
  // Turns each colour's channels round, so {0, 20, 63} becomes {63, 0, 20}. The pixels stay as
  // they were, so a check for the same page that looked at them alone would wrongly return the old
  // cells.
  for (auto& entry : shifted.graphics.palette) entry = {entry[2], entry[0], entry[1]};
  EXPECT_NE(pictures.symbolCells(shifted, 25), copy) << "a new palette, new colours";
  // The same page at another height has to be drawn anew, since the number of rows decides the
  // number of cells.
  EXPECT_EQ(pictures.symbolCells(shifted, 20).size(), 80u * 20);
  EXPECT_EQ(pictures.encode(lake, termpic::Area{}), "") << "the host draws the cells";

  termpic::SymbolPictures none(Mode::None, Depth::Colors256, Symbols::Blocks);
  EXPECT_EQ(none.mode(), Mode::None);
  EXPECT_TRUE(none.symbolCells(lake, 25).empty());
  const termpic::Environment chosen{{"TERM=xterm", "VALTAKOURA_PICTURES=none"}, Depth::Colors8};
  EXPECT_EQ(termpic::picturesWithoutModule(chosen)->mode(), Mode::None) << "the player chose none";
  // Without the module even a wish for sixel ends in symbols, as does no wish at all; only none is
  // followed to the letter.
  for (const char* mode : {"VALTAKOURA_PICTURES=sixel", "VALTAKOURA_PICTURES=symbols", "TERM=xterm"})
    EXPECT_EQ(termpic::picturesWithoutModule({{mode}, Depth::Colors8})->mode(), Mode::Symbols) << mode;
}

}  // namespace
