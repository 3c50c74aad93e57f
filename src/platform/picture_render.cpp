/*
 * Scales the graphics page to character cells and matches colours to the palettes that terminals
 * offer. renderPicture() first converts the whole palette, then averages one block of pixels for
 * the upper and one for the lower half of each cell, and last lays the text cells over the result,
 * so the text wins. The nearest-colour functions stand apart from it and take one colour at a
 * time.
 */
#include "platform/picture_render.h"

#include <algorithm>

namespace picture {

namespace {

constexpr std::array<Rgb, 16> kTextColours = {{
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},    {0, 170, 170},  {170, 0, 0},     {170, 0, 170},
    {170, 85, 0},    {170, 170, 170}, {85, 85, 85},   {85, 85, 255},  {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
}};

constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

int distance2(Rgb a, Rgb b) {
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

int nearestCubeLevel(int v) {
  int best = 0;
  for (int i = 1; i < 6; ++i)
    if (std::abs(v - kCubeLevels[i]) < std::abs(v - kCubeLevels[best])) best = i;
  return best;
}

// The average colour of the pixels in [x0, x1) x [y0, y1).
Rgb average(const GraphicsPage& page, const std::array<Rgb, 256>& colours, int x0, int x1, int y0, int y1) {
  long r = 0, g = 0, b = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const Rgb c = colours[page.pixels[static_cast<std::size_t>(y * kGraphicsWidth + x)]];
      r += c.r;
      g += c.g;
      b += c.b;
    }
  // Adding n / 2 rounds to the nearest value: a sum of 5 over 2 pixels gives (5 + 1) / 2 = 3. An
  // empty block would divide by zero, which span() rules out.
  const long n = static_cast<long>(x1 - x0) * (y1 - y0);
  return {static_cast<std::uint8_t>((r + n / 2) / n), static_cast<std::uint8_t>((g + n / 2) / n),
          static_cast<std::uint8_t>((b + n / 2) / n)};
}

// The span of source pixels that output step i of n covers; never empty,
// so a window larger than the page repeats pixels.
std::pair<int, int> span(int i, int n, int size) {
  // 320 pixels over 80 steps give step 1 the span [4, 8). Over 640 steps, steps 0 and 1 both get
  // [0, 1).
  const int from = std::min(size - 1, i * size / n);
  return {from, std::max(from + 1, (i + 1) * size / n)};
}

}  // namespace

std::uint8_t widen(std::uint8_t sixBit) {
  // The two top bits are repeated at the bottom to fill the range: 32 gives 128 | 2 = 130.
  const int v = sixBit & 63;
  return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

Rgb paletteRgb(const std::array<std::uint8_t, 3>& entry) { return {widen(entry[0]), widen(entry[1]), widen(entry[2])}; }

Rgb textColourRgb(int colour) { return kTextColours[static_cast<std::size_t>(colour & 15)]; }

RenderedPicture renderPicture(const Screen& screen, int rows, int cols) {
  RenderedPicture out;
  out.rows = std::max(0, rows);
  out.cols = std::max(0, cols);
  out.cells.resize(static_cast<std::size_t>(out.rows) * out.cols);
  // Sizes of zero or less end here, before span() would divide by them.
  if (out.cells.empty()) return out;

  const GraphicsPage& page = screen.graphics;
  std::array<Rgb, 256> colours;
  for (int i = 0; i < 256; ++i) colours[i] = paletteRgb(page.palette[i]);

  for (int r = 0; r < out.rows; ++r) {
    // With 25 rows there are 50 steps of 4 pixel rows: cell row 0 takes 0 to 3 above and 4 to 7
    // below.
    const auto [top0, top1] = span(2 * r, 2 * out.rows, kGraphicsHeight);
    const auto [bottom0, bottom1] = span(2 * r + 1, 2 * out.rows, kGraphicsHeight);
    for (int c = 0; c < out.cols; ++c) {
      const auto [x0, x1] = span(c, out.cols, kGraphicsWidth);
      RenderedCell& cell = out.cells[static_cast<std::size_t>(r * out.cols + c)];
      cell.fg = average(page, colours, x0, x1, top0, top1);
      cell.bg = average(page, colours, x0, x1, bottom0, bottom1);
    }
  }

  // Text is not scaled with the picture; a window smaller than the text screen cuts it off.
  for (int r = 0; r < std::min(out.rows, kRows); ++r)
    for (int c = 0; c < std::min(out.cols, kCols); ++c) {
      const Cell& text = screen.cells[r][c];
      if (text.ch == ' ' || text.ch == 0) continue;
      RenderedCell& cell = out.cells[static_cast<std::size_t>(r * out.cols + c)];
      cell = RenderedCell{text.ch, textColourRgb(text.attr.fg), textColourRgb(text.attr.bg), true, text.attr};
    }
  return out;
}

Rgb xterm256Rgb(int index) {
  if (index < 16) return kTextColours[static_cast<std::size_t>(std::max(0, index))];
  if (index >= 232) {
    const auto v = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return {v, v, v};
  }
  // What is left is a three-digit number in base 6, red first: 196 gives 180, so the levels 5, 0,
  // 0 and pure red.
  const int i = index - 16;
  return {static_cast<std::uint8_t>(kCubeLevels[i / 36]), static_cast<std::uint8_t>(kCubeLevels[i / 6 % 6]),
          static_cast<std::uint8_t>(kCubeLevels[i % 6])};
}

int nearestXterm256(Rgb colour) {
  // The cube is separable: the nearest level per channel is the nearest
  // cube entry. The grey ramp is one more candidate.
  const int cube = 16 + 36 * nearestCubeLevel(colour.r) + 6 * nearestCubeLevel(colour.g) + nearestCubeLevel(colour.b);
  int grey = 232;
  for (int i = 233; i < 256; ++i)
    if (distance2(colour, xterm256Rgb(i)) < distance2(colour, xterm256Rgb(grey))) grey = i;
  // On a tie the cube entry is kept.
  return distance2(colour, xterm256Rgb(grey)) < distance2(colour, xterm256Rgb(cube)) ? grey : cube;
}

int nearestTextColour(Rgb colour, int count) {
  int best = 0;
  for (int i = 1; i < std::min(count, 16); ++i)
    if (distance2(colour, kTextColours[i]) < distance2(colour, kTextColours[best])) best = i;
  return best;
}

}  // namespace picture
