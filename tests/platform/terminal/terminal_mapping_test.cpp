#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <set>
#include <string>
#include <tuple>

#include "core/cp437.h"
#include "platform/terminal/terminal_colors.h"

namespace {

using termcolor::Depth;
using termcolor::mapColor;
using termcolor::TermColor;

// The C library's own idea of a code page 437 byte, as UTF-8.
std::string iconvGlyph(iconv_t cd, unsigned char byte) {
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  char* inp = in;
  char* outp = out;
  std::size_t inLeft = 1;
  std::size_t outLeft = sizeof out;
  if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1)) return "<none>";
  return std::string(out, sizeof out - outLeft);
}

TEST(TerminalGlyphs, EveryPrintableByteMatchesTheCLibrary) {
  iconv_t cd = iconv_open("UTF-8", "IBM437");
  if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-8", "CP437");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "no code page 437 converter in the C library";
  for (int b = 0x20; b <= 0xFF; ++b) {
    if (b == 0x7F) continue;  // DEL: the screen shows a house there, iconv a control code
    EXPECT_EQ(cp437::encodeUtf8(cp437::toUnicode[b]), iconvGlyph(cd, static_cast<unsigned char>(b)))
        << "byte 0x" << std::hex << b;
  }
  iconv_close(cd);
}

// Text-mode colour -> what the terminal is asked for.
struct ColourCase {
  int fg, bg;
  Depth depth;
  TermColor expected;
};

TEST(TerminalColours, Table) {
  const ColourCase cases[] = {
      // 256 colours: fixed palette entries, never the theme's 0..15.
      {0, 0, Depth::Colors256, {16, 16}},
      {1, 0, Depth::Colors256, {19, 16}},
      {2, 0, Depth::Colors256, {34, 16}},
      {3, 0, Depth::Colors256, {37, 16}},
      {4, 0, Depth::Colors256, {124, 16}},
      {5, 0, Depth::Colors256, {127, 16}},
      {6, 0, Depth::Colors256, {130, 16}},
      {7, 0, Depth::Colors256, {248, 16}},
      {8, 0, Depth::Colors256, {240, 16}},
      {9, 0, Depth::Colors256, {63, 16}},
      {10, 0, Depth::Colors256, {83, 16}},
      {11, 0, Depth::Colors256, {87, 16}},
      {12, 0, Depth::Colors256, {203, 16}},
      {13, 0, Depth::Colors256, {207, 16}},
      {14, 0, Depth::Colors256, {227, 16}},
      {15, 1, Depth::Colors256, {231, 19}},
      {0, 6, Depth::Colors256, {16, 130}},
      // 16 colours: text-mode order turned into terminal order.
      {1, 4, Depth::Colors16, {4, 1}},
      {6, 3, Depth::Colors16, {3, 6}},
      {9, 0, Depth::Colors16, {12, 0}},
      {14, 1, Depth::Colors16, {11, 4}},
      // Direct colour: the text-mode colours themselves, black never the theme's.
      {0, 0, Depth::Direct, {0x010101, 0x010101}},
      {6, 1, Depth::Direct, {0xAA5500, 0x0000AA}},
      {14, 0, Depth::Direct, {0xFFFF55, 0x010101}},
      // 8 colours: the bright half in bold.
      {1, 0, Depth::Colors8, {4, 0}},
      {4, 0, Depth::Colors8, {1, 0}},
      {3, 0, Depth::Colors8, {6, 0}},
      {6, 0, Depth::Colors8, {3, 0}},
      {7, 0, Depth::Colors8, {7, 0}},
      {15, 1, Depth::Colors8, {7, 4, true}},
      {14, 0, Depth::Colors8, {3, 0, true}},
      {8, 7, Depth::Colors8, {0, 7, true}},
      // ... and a bright colour on its own dark half turned into one that shows.
      {8, 0, Depth::Colors8, {7, 0, false, true}},
      {9, 1, Depth::Colors8, {7, 4, true}},
      {15, 7, Depth::Colors8, {0, 7, true}},
  };
  for (const ColourCase& c : cases) {
    EXPECT_EQ(mapColor(c.fg, c.bg, c.depth, true), c.expected)
        << "fg " << c.fg << " bg " << c.bg << " depth " << static_cast<int>(c.depth);
  }
}

// Two cells that look different in text mode must not become text in its
// own background colour on any terminal.
TEST(TerminalColours, NoTextDisappearsIntoItsBackground) {
  for (Depth depth : {Depth::Colors8, Depth::Colors16, Depth::Colors256, Depth::Direct})
    for (bool hasDim : {false, true})
      for (int fg = 0; fg < 16; ++fg)
        for (int bg = 0; bg < 8; ++bg) {
          if (fg == bg) continue;
          const TermColor t = mapColor(fg, bg, depth, hasDim);
          EXPECT_NE(t.fg, t.bg) << "fg " << fg << " bg " << bg << " depth " << static_cast<int>(depth)
                                << (hasDim ? " with dim" : "");
        }
}

// Menus mark their highlighted row by colour alone: light grey against dark
// grey, green against dark grey, on black.
TEST(TerminalColours, MenuHighlightsStayApart) {
  for (Depth depth : {Depth::Mono, Depth::Colors8, Depth::Colors16, Depth::Colors256})
    for (bool hasDim : {true, false}) {
      EXPECT_NE(mapColor(7, 0, depth, hasDim), mapColor(8, 0, depth, hasDim)) << static_cast<int>(depth) << hasDim;
      EXPECT_NE(mapColor(2, 0, depth, hasDim), mapColor(8, 0, depth, hasDim)) << static_cast<int>(depth) << hasDim;
    }
  // Every text-mode colour is its own palette entry where there are enough.
  for (Depth depth : {Depth::Colors16, Depth::Colors256, Depth::Direct}) {
    std::set<int> seen;
    for (int fg = 0; fg < 16; ++fg) seen.insert(mapColor(fg, 0, depth, false).fg);
    EXPECT_EQ(seen.size(), 16u) << static_cast<int>(depth);
  }
}

TEST(TerminalColours, BackgroundIsOnlyTheLowThreeBits) {
  EXPECT_EQ(mapColor(15, 9, Depth::Colors256, false), mapColor(15, 1, Depth::Colors256, false));
  EXPECT_EQ(mapColor(15, 9, Depth::Colors8, false), mapColor(15, 1, Depth::Colors8, false));
}

// COLORTERM announces 24-bit colour where terminfo does not; a terminal
// without colours stays without them whatever it says.
TEST(TerminalColours, DepthFromTerminfoAndColorterm) {
  struct Case {
    bool hasColours;
    int colours;
    const char* colorterm;
    Depth depth;
  } cases[] = {
      {true, 256, "truecolor", Depth::Direct}, {true, 256, "24bit", Depth::Direct},
      {true, 8, "truecolor", Depth::Direct},   {true, 256, nullptr, Depth::Colors256},
      {true, 256, "yes", Depth::Colors256},    {true, 0x1000000, nullptr, Depth::Direct},
      {true, 16, "", Depth::Colors16},         {true, 8, nullptr, Depth::Colors8},
      {false, 0, "truecolor", Depth::Mono},
  };
  for (const Case& c : cases)
    EXPECT_EQ(termcolor::depthOf(c.hasColours, c.colours, c.colorterm), c.depth)
        << c.colours << " " << (c.colorterm ? c.colorterm : "(unset)");
}

}  // namespace
