// How the sixteen text-mode colours reach a real terminal. Plain functions
// without curses, so tests can hold them against a table.
#pragma once

#include <array>
#include <string_view>

namespace termcolor {

// What the terminal can show, from its terminfo entry.
enum class Depth { Mono, Colors8, Colors16, Colors256, Direct };

// Whether COLORTERM announces 24-bit colour.
constexpr bool announcesDirect(std::string_view colorterm) { return colorterm == "truecolor" || colorterm == "24bit"; }

// What a terminal shows, from its terminfo entry (whether it has colours
// and how many) and COLORTERM: nearly every desktop terminal calls itself
// xterm-256color and announces 24-bit colour only there.
constexpr Depth depthOf(bool hasColours, int colours, const char* colorterm) {
  if (!hasColours) return Depth::Mono;
  if (colours >= 0x1000000 || announcesDirect(colorterm ? colorterm : "")) return Depth::Direct;
  if (colours >= 256) return Depth::Colors256;
  if (colours >= 16) return Depth::Colors16;
  return Depth::Colors8;
}

// The xterm-256 palette entry nearest to each VGA text colour. Indexes
// 0..15 of that palette follow the player's theme, so they are avoided:
// 16 is a true black, the rest come from the 6x6x6 cube and the grey ramp.
inline constexpr std::array<int, 16> kXterm256 = {
    16,   // black       000000
    19,   // blue        0000AA -> 0000AF
    34,   // green       00AA00 -> 00AF00
    37,   // cyan        00AAAA -> 00AFAF
    124,  // red         AA0000 -> AF0000
    127,  // magenta     AA00AA -> AF00AF
    130,  // brown       AA5500 -> AF5F00
    248,  // light grey  AAAAAA -> A8A8A8
    240,  // dark grey   555555 -> 585858
    63,   // light blue  5555FF -> 5F5FFF
    83,   // light green 55FF55 -> 5FFF5F
    87,   // light cyan  55FFFF -> 5FFFFF
    203,  // light red   FF5555 -> FF5F5F
    207,  // light magenta FF55FF -> FF5FFF
    227,  // yellow      FFFF55 -> FFFF5F
    231,  // white       FFFFFF
};

// The text-mode colours themselves, for terminals that take any RGB value
// (colour numbers are 0xRRGGBB there, and those below 8 still mean the
// theme's colours, so black is the nearest value that is not).
inline constexpr std::array<int, 16> kDirectRgb = {
    0x010101, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Text mode counts blue, green, cyan, red; terminals count red, green,
// yellow, blue. These are the terminal numbers of the eight base colours.
inline constexpr std::array<int, 8> kAnsiOfBase = {0, 4, 2, 6, 1, 5, 3, 7};
inline constexpr int kAnsiBlack = 0;
inline constexpr int kAnsiWhite = 7;

// One cell's colours as a terminal number pair plus the attributes that
// stand in for what the terminal lacks.
struct TermColor {
  int fg = kAnsiWhite;
  int bg = kAnsiBlack;
  bool bold = false;     // the bright half on an 8-colour terminal
  bool dim = false;      // dark grey on black where the terminal can dim
  bool reverse = false;  // a coloured background on a terminal without colours
  friend bool operator==(const TermColor&, const TermColor&) = default;
};

// fg 0..15 and bg 0..7 in text-mode numbers. hasDim says whether the
// terminal has a dim attribute.
constexpr TermColor mapColor(int fg, int bg, Depth depth, bool hasDim) {
  fg &= 15;
  bg &= 7;
  TermColor t;
  switch (depth) {
    case Depth::Direct:
      t.fg = kDirectRgb[fg];
      t.bg = kDirectRgb[bg];
      return t;
    case Depth::Colors256:
      t.fg = kXterm256[fg];
      t.bg = kXterm256[bg];
      return t;
    case Depth::Colors16:
      t.fg = kAnsiOfBase[fg & 7] + (fg >= 8 ? 8 : 0);
      t.bg = kAnsiOfBase[bg];
      return t;
    case Depth::Colors8:
      t.fg = kAnsiOfBase[fg & 7];
      t.bg = kAnsiOfBase[bg];
      t.bold = fg >= 8;
      // A bright colour on its own dark half (dark grey on black, light
      // blue on blue) would be text in its background colour wherever the
      // terminal shows bold as a heavier font only. Use a colour that
      // always shows instead.
      if (t.fg == t.bg && fg != bg) {
        if (bg == 0 && hasDim) {
          // Dark grey on black: dimmed light grey keeps it apart from the
          // light grey 7 that menus highlight against it.
          t.fg = kAnsiWhite;
          t.bold = false;
          t.dim = true;
        } else if (bg == 0) {
          // Without dim, plain blue: light grey is taken by colour 7, and
          // bold black vanishes where bold is only a heavier font.
          t.fg = kAnsiOfBase[1];
          t.bold = false;
        } else if (bg == 7) {
          t.fg = kAnsiBlack;
        } else {
          t.fg = kAnsiWhite;
        }
      }
      return t;
    case Depth::Mono:
      t.reverse = bg != 0;
      if (hasDim) {
        t.bold = fg >= 9;
        t.dim = fg == 8;
      } else {
        // Menus mark their row by light grey or green against dark grey:
        // without dim, everything but dark grey is raised to bold, or the
        // highlighted row would look like all the others.
        t.bold = fg != 8;
      }
      return t;
  }
  return t;
}

}  // namespace termcolor
