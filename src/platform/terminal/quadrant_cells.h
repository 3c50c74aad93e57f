#pragma once

#include <cstdint>
#include <vector>

#include "core/screen.h"
#include "platform/terminal/terminal_colors.h"

namespace termpic {

// A character cell of the picture: a block symbol (space, a quadrant, a
// half or a full block) in two colours, 0xRRGGBB.
struct QuadrantCell {
  char32_t ch = U' ';
  std::uint32_t fg = 0;
  std::uint32_t bg = 0;
  friend bool operator==(const QuadrantCell&, const QuadrantCell&) = default;
};

// The page in kCols x rows cells of halves and quadrants. Each cell is
// four page pixels wide; rows of the page are picked for the cells' eight
// pixel rows (all of them at 25 rows). A cell's quadrants fall on whole
// 2 x 4 blocks of page pixels, so every split of them into two colours can
// be weighed exactly: the cell takes the one whose two average colours
// miss its pixels least. A blank cell has fg == bg.
//
// ditherStrength > 0 adds an ordered (Bayer) pattern to the pixels first,
// one step per quadrant, for terminals with fewer colours than the page:
// its steps span ditherStrength x 256 of a colour channel.
std::vector<QuadrantCell> quadrantCells(const GraphicsPage& page, int rows, double ditherStrength);

// The dither a terminal of this depth wants, as strong as chafa's own
// ordered pattern is there (the strongest without colours); none in direct
// colour.
double ditherStrength(termcolor::Depth depth);

// The symbol that draws the quadrants of mask (bit 0 upper left, 1 upper
// right, 2 lower left, 3 lower right) in its foreground, and back.
char32_t quadrantSymbol(int mask);
int quadrantMask(char32_t symbol);

}  // namespace termpic
