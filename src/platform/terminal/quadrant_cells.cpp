// Written here rather than left to chafa's own search: chafa sorts each
// cell's 64 pixels by every channel to guess two colours and then matches
// shapes to them, 12-13 ms a frame of the colour shift, a third of the
// frame. The page's cells fall on whole blocks of its pixels, so the best
// split can be found outright in a fraction of that; chafa still turns the
// colours into the terminal's (terminal_encoder.cpp).
#include "platform/terminal/quadrant_cells.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace termpic {

namespace {

// Bit 0 upper left, 1 upper right, 2 lower left, 3 lower right: the symbol
// that draws those quadrants in its foreground.
constexpr std::array<char32_t, 16> kBlock = {U' ', U'▘', U'▝', U'▀', U'▖', U'▌', U'▞', U'▛',
                                             U'▗', U'▚', U'▐', U'▜', U'▄', U'▙', U'▟', U'█'};

// The 16 x 16 Bayer matrix, 0..255.
constexpr std::array<std::array<std::uint8_t, 16>, 16> bayer() {
  std::array<std::array<std::uint8_t, 16>, 16> m{};
  for (int n = 1; n < 16; n *= 2)
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const int v = m[y][x] * 4;
        m[y][x] = static_cast<std::uint8_t>(v);
        m[y + n][x + n] = static_cast<std::uint8_t>(v + 1);
        m[y][x + n] = static_cast<std::uint8_t>(v + 2);
        m[y + n][x] = static_cast<std::uint8_t>(v + 3);
      }
  return m;
}
constexpr auto kBayer = bayer();

struct Sum {
  std::int64_t c[3] = {0, 0, 0};
  void add(const Sum& o) {
    for (int i = 0; i < 3; ++i) c[i] += o.c[i];
  }
  std::int64_t squared() const { return c[0] * c[0] + c[1] * c[1] + c[2] * c[2]; }
  std::uint32_t mean(int n) const {
    std::uint32_t rgb = 0;
    for (int i = 0; i < 3; ++i) rgb = rgb << 8 | static_cast<std::uint32_t>((c[i] + n / 2) / n);
    return rgb;
  }
};

constexpr int kQuadrantPixels = 8;

}  // namespace

double ditherStrength(termcolor::Depth depth) {
  switch (depth) {
    case termcolor::Depth::Colors256: return 0.1;
    case termcolor::Depth::Colors16: return 0.25;
    case termcolor::Depth::Colors8:
    case termcolor::Depth::Mono: return 0.5;
    case termcolor::Depth::Direct: return 0;
  }
  return 0;
}

char32_t quadrantSymbol(int mask) { return kBlock[static_cast<std::size_t>(mask & 15)]; }

int quadrantMask(char32_t symbol) {
  const auto* at = std::find(kBlock.begin(), kBlock.end(), symbol);
  return at != kBlock.end() ? static_cast<int>(at - kBlock.begin()) : 0;
}

std::vector<QuadrantCell> quadrantCells(const GraphicsPage& page, int rows, double ditherStrength) {
  std::array<std::array<int, 3>, 256> colour{};
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) colour[i][c] = eightBitComponent(page.palette[i][c]);
  std::array<std::array<int, 16>, 16> step{};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) step[y][x] = static_cast<int>(std::lround((kBayer[y][x] - 128) * ditherStrength));

  std::vector<QuadrantCell> cells(static_cast<std::size_t>(kCols) * static_cast<std::size_t>(std::max(rows, 0)));
  const std::uint8_t* pixels = page.pixels.data();
  for (int r = 0; r < rows; ++r)
    for (int col = 0; col < kCols; ++col) {
      std::array<Sum, 4> sum;
      for (int q = 0; q < 4; ++q) {
        const int d = step[(r * 2 + q / 2) & 15][(col * 2 + q % 2) & 15];
        for (int y = 0; y < 4; ++y) {
          const int pageRow = (r * 8 + q / 2 * 4 + y) * kGraphicsHeight / (rows * 8);
          const std::uint8_t* at = pixels + pageRow * kGraphicsWidth + col * 4 + q % 2 * 2;
          for (int x = 0; x < 2; ++x)
            for (int c = 0; c < 3; ++c) sum[q].c[c] += std::clamp(colour[at[x]][c] + d, 0, 255);
        }
      }
      // The split whose two averages miss the pixels least is the one with
      // the greatest sum of |sum|^2 / n over its two sides (times 96 here,
      // to stay in whole numbers).
      // The lower right quadrant is always on the background's side; ties
      // go to the simpler shape.
      int best = 0;
      std::int64_t bestKept = -1;
      Sum fgSum, bgSum;
      int fgCount = 0;
      for (int mask = 0; mask < 8; ++mask) {
        Sum f, b;
        int n = 0;
        for (int q = 0; q < 4; ++q) {
          if (mask >> q & 1) {
            f.add(sum[q]);
            n += kQuadrantPixels;
          } else {
            b.add(sum[q]);
          }
        }
        const int m = 4 * kQuadrantPixels - n;
        const std::int64_t kept = (n ? f.squared() * (96 / n) : 0) + b.squared() * (96 / m);
        if (kept > bestKept) {
          bestKept = kept;
          best = mask;
          fgSum = f;
          bgSum = b;
          fgCount = n;
        }
      }
      QuadrantCell& cell = cells[static_cast<std::size_t>(r * kCols + col)];
      cell.bg = bgSum.mean(4 * kQuadrantPixels - fgCount);
      cell.fg = fgCount ? fgSum.mean(fgCount) : cell.bg;
      cell.ch = kBlock[static_cast<std::size_t>(best)];
      // Three quadrants of one colour: the lone one in the foreground.
      if (best == 7) {
        std::swap(cell.fg, cell.bg);
        cell.ch = kBlock[8];
      }
    }
  return cells;
}

}  // namespace termpic
