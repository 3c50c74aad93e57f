// The 320 x 200 graphics page as character cells: two pixel rows per cell
// drawn as an upper half block, its foreground the upper pixel row and its
// background the lower one, with the text printed on the page on top.
// Pure functions, so tests can look at every cell.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "shell/screen.h"

namespace picture {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The code page 437 upper half block.
inline constexpr unsigned char kUpperHalf = 0xDF;

struct RenderedCell {
  unsigned char ch = kUpperHalf;  // code page 437
  Rgb fg;
  Rgb bg;
  bool text = false;  // a text cell drawn over the picture
  // The text colours of a text cell, for terminals that draw it by number.
  Attr attr;
  friend bool operator==(const RenderedCell&, const RenderedCell&) = default;
};

struct RenderedPicture {
  int rows = 0;
  int cols = 0;
  std::vector<RenderedCell> cells;  // row by row
  const RenderedCell& at(int row, int col) const { return cells[static_cast<std::size_t>(row * cols + col)]; }
};

// A 6-bit palette value as 8 bits: 0 -> 0, 63 -> 255.
std::uint8_t widen(std::uint8_t sixBit);
Rgb paletteRgb(const std::array<std::uint8_t, 3>& entry);
// The sixteen text-mode colours.
Rgb textColourRgb(int colour);

// The page scaled to rows x cols cells (each cell the average of the
// pixels it covers). Text cells that are not blank stand over the picture
// at their own row and column.
RenderedPicture renderPicture(const Screen& screen, int rows, int cols);

// The nearest colour of the xterm 256-colour palette, from its colour cube
// and grey ramp (16..255; 0..15 follow the terminal's theme).
int nearestXterm256(Rgb colour);
Rgb xterm256Rgb(int index);
// The nearest of the first `count` text-mode colours (8 or 16).
int nearestTextColour(Rgb colour, int count);

}  // namespace picture
