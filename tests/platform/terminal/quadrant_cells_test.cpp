#include "platform/terminal/quadrant_cells.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <set>

namespace {

using termpic::QuadrantCell;

// Which quadrants (bit 0 upper left, 1 upper right, 2 lower left, 3 lower
// right) each block symbol draws in its foreground.
const std::map<char32_t, int> kCovers = {{U' ', 0},  {U'▘', 1},  {U'▝', 2},  {U'▀', 3},  {U'▖', 4},  {U'▌', 5},
                                         {U'▞', 6},  {U'▛', 7},  {U'▗', 8},  {U'▚', 9},  {U'▐', 10}, {U'▜', 11},
                                         {U'▄', 12}, {U'▙', 13}, {U'▟', 14}, {U'█', 15}};

int quadrantOf(int x, int y) { return (x % 4 >= 2 ? 1 : 0) + (y % 8 >= 4 ? 2 : 0); }

std::uint32_t rgbOf(const GraphicsPage& page, int index) {
  std::uint32_t rgb = 0;
  for (int c = 0; c < 3; ++c) rgb = rgb << 8 | eightBitComponent(page.palette[static_cast<std::size_t>(index)][c]);
  return rgb;
}

// The colour a cell shows on a quadrant.
std::uint32_t shown(const QuadrantCell& cell, int quadrant) {
  const auto covers = kCovers.find(cell.ch);
  EXPECT_NE(covers, kCovers.end()) << "U+" << std::hex << int(cell.ch);
  return covers != kCovers.end() && (covers->second >> quadrant & 1) ? cell.fg : cell.bg;
}

// Every way of painting a cell's quadrants in two colours comes back
// exactly, one pattern to a cell; a cell of one colour is a blank.
TEST(QuadrantCells, EveryTwoColourPatternComesBackExactly) {
  GraphicsPage page;
  page.palette[1] = {63, 0, 0};
  page.palette[2] = {0, 20, 63};
  for (int y = 0; y < kGraphicsHeight; ++y)
    for (int x = 0; x < kGraphicsWidth; ++x) {
      const int pattern = x / 4 % 16;
      page.pixels[static_cast<std::size_t>(y * kGraphicsWidth + x)] = (pattern >> quadrantOf(x, y) & 1) ? 1 : 2;
    }
  const std::vector<QuadrantCell> cells = termpic::quadrantCells(page, 25, 0);
  ASSERT_EQ(cells.size(), 80u * 25);
  for (int col = 0; col < 80; ++col) {
    SCOPED_TRACE(col);
    const QuadrantCell& cell = cells[static_cast<std::size_t>(3 * 80 + col)];
    for (int q = 0; q < 4; ++q) EXPECT_EQ(shown(cell, q), rgbOf(page, (col % 16 >> q & 1) ? 1 : 2)) << "quadrant " << q;
    if (col % 16 == 0 || col % 16 == 15) EXPECT_EQ(cell, (QuadrantCell{U' ', cell.bg, cell.bg}));
    // The foreground takes the fewer quadrants.
    EXPECT_LE(__builtin_popcount(static_cast<unsigned>(kCovers.at(cell.ch))), 2);
  }
}

// The squared colour distance between a cell's pixels and what it shows.
std::int64_t missed(const GraphicsPage& page, int row, int col, const std::array<std::uint32_t, 4>& colours) {
  std::int64_t total = 0;
  for (int y = row * 8; y < row * 8 + 8; ++y)
    for (int x = col * 4; x < col * 4 + 4; ++x) {
      const std::uint32_t want = rgbOf(page, page.pixels[static_cast<std::size_t>(y * kGraphicsWidth + x)]);
      const std::uint32_t got = colours[static_cast<std::size_t>(quadrantOf(x, y))];
      for (int shift = 0; shift <= 16; shift += 8) {
        const std::int64_t d = static_cast<std::int64_t>(want >> shift & 255) - static_cast<std::int64_t>(got >> shift & 255);
        total += d * d;
      }
    }
  return total;
}

// On pixels of any colours each cell takes the best of every split into
// two colours, each side in its average colour: no split of its quadrants
// misses the pixels by less.
TEST(QuadrantCells, EachCellTakesTheSplitThatMissesLeast) {
  GraphicsPage page;
  std::mt19937 random(7);
  for (auto& entry : page.palette)
    for (auto& c : entry) c = static_cast<std::uint8_t>(random() % 64);
  for (std::size_t i = 0; i < PagePixels::size(); ++i) page.pixels[i] = static_cast<std::uint8_t>(random() % 256);
  const std::vector<QuadrantCell> cells = termpic::quadrantCells(page, 25, 0);
  for (int row = 0; row < 25; row += 3)
    for (int col = 0; col < 80; col += 7) {
      const QuadrantCell& cell = cells[static_cast<std::size_t>(row * 80 + col)];
      std::array<std::uint32_t, 4> got{};
      for (int q = 0; q < 4; ++q) got[static_cast<std::size_t>(q)] = shown(cell, q);
      std::int64_t best = std::numeric_limits<std::int64_t>::max();
      for (int split = 0; split < 16; ++split) {
        // Each side's average, to the nearest whole number.
        std::array<std::uint32_t, 4> colours{};
        for (int side = 0; side < 2; ++side) {
          std::int64_t sum[3] = {0, 0, 0};
          int n = 0;
          for (int y = row * 8; y < row * 8 + 8; ++y)
            for (int x = col * 4; x < col * 4 + 4; ++x)
              if ((split >> quadrantOf(x, y) & 1) == side) {
                const std::uint32_t rgb = rgbOf(page, page.pixels[static_cast<std::size_t>(y * kGraphicsWidth + x)]);
                for (int c = 0; c < 3; ++c) sum[c] += rgb >> (16 - 8 * c) & 255;
                ++n;
              }
          if (n == 0) continue;
          std::uint32_t mean = 0;
          for (int c = 0; c < 3; ++c) mean = mean << 8 | static_cast<std::uint32_t>((sum[c] + n / 2) / n);
          for (int q = 0; q < 4; ++q)
            if ((split >> q & 1) == side) colours[static_cast<std::size_t>(q)] = mean;
        }
        best = std::min(best, missed(page, row, col, colours));
      }
      // Within what rounding the averages may add: a quarter a channel a
      // pixel.
      EXPECT_LE(missed(page, row, col, got), best + 32 * 3 / 4) << "row " << row << ", column " << col;
    }
}

// A window of fewer rows shows the whole page, top to bottom.
TEST(QuadrantCells, FewerRowsShowTheWholePage) {
  GraphicsPage page;
  page.palette[1] = {63, 63, 63};
  page.palette[2] = {0, 63, 0};
  for (int y = 0; y < kGraphicsHeight; ++y)
    for (int x = 0; x < kGraphicsWidth; ++x)
      page.pixels[static_cast<std::size_t>(y * kGraphicsWidth + x)] = y < kGraphicsHeight / 2 ? 1 : 2;
  for (int rows : {25, 24, 13, 1}) {
    SCOPED_TRACE(rows);
    const std::vector<QuadrantCell> cells = termpic::quadrantCells(page, rows, 0);
    ASSERT_EQ(cells.size(), 80u * static_cast<std::size_t>(rows));
    EXPECT_EQ(shown(cells[0], 0), 0xFFFFFFu) << "the page's upper half at the top";
    EXPECT_EQ(shown(cells.back(), 3), 0x00FF00u) << "its lower half at the bottom";
  }
  EXPECT_TRUE(termpic::quadrantCells(page, 0, 0).empty());
}

// The ordered pattern: a flat colour between the terminal's comes out as
// a repeating mix of steps around it, one step to a quadrant; without it
// the colour stays flat.
TEST(QuadrantCells, DitheringIsAnOrderedPatternOfQuadrants) {
  GraphicsPage page;
  page.palette[0] = {32, 32, 32};
  for (const QuadrantCell& cell : termpic::quadrantCells(page, 25, 0))
    EXPECT_EQ(cell, (QuadrantCell{U' ', 0x828282, 0x828282}));
  const std::vector<QuadrantCell> dithered = termpic::quadrantCells(page, 25, 0.5);
  std::set<std::uint32_t> colours;
  std::int64_t sum = 0;
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col) {
      const QuadrantCell& cell = dithered[static_cast<std::size_t>(row * 80 + col)];
      for (int q = 0; q < 4; ++q) {
        const std::uint32_t rgb = shown(cell, q);
        colours.insert(rgb);
        EXPECT_EQ(rgb, (rgb & 255) * 0x010101u) << "grey stays grey";
        sum += rgb & 255;
      }
      // Every eighth cell across and down repeats the pattern.
      if (col >= 8) EXPECT_EQ(cell, dithered[static_cast<std::size_t>(row * 80 + col - 8)]);
      if (row >= 8) EXPECT_EQ(cell, dithered[static_cast<std::size_t>((row - 8) * 80 + col)]);
    }
  EXPECT_GT(colours.size(), 64u) << "a pattern of many steps";
  EXPECT_NEAR(static_cast<double>(sum) / (25 * 80 * 4), eightBitComponent(32), 2.0) << "around the colour itself";
  // Pushed past white, the steps stop there: no channel spills into the
  // next.
  page.palette[0] = {63, 63, 63};
  for (const QuadrantCell& cell : termpic::quadrantCells(page, 25, 0.5))
    for (int q = 0; q < 4; ++q) EXPECT_EQ(shown(cell, q), (shown(cell, q) & 255) * 0x010101u);
}

}  // namespace
