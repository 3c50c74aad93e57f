/*
 * Paints simple pages of palette indexes, has them rendered as character cells at a chosen number
 * of rows and columns, and compares the cells with colours worked out by hand. A picture cell
 * shows two pixel areas, the foreground above the background. Text laid over the picture is
 * checked next, then the searches for the nearest terminal and text colours.
 */
#include "platform/picture_render.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using picture::Rgb;

// Palette 1 red, 2 green, 3 black, 4 white.
Screen pageWithColours() {
  Screen s;
  s.graphicsMode = true;
  s.graphics.palette[1] = {63, 0, 0};
  s.graphics.palette[2] = {0, 63, 0};
  s.graphics.palette[4] = {63, 63, 63};
  return s;
}

void fill(Screen& s, const std::function<std::uint8_t(int, int)>& pixel) {
  for (int y = 0; y < kGraphicsHeight; ++y)
    for (int x = 0; x < kGraphicsWidth; ++x) s.graphics.pixels[y * kGraphicsWidth + x] = pixel(x, y);
}

TEST(PictureRender, WidensSixBitsToEight) {
  // Both ends must be met: 63 * 4 is only 252, so the low bits have to be filled as well, and 32
  // gives 130, not 128.
  const std::pair<int, int> cases[] = {{0, 0}, {1, 4}, {32, 130}, {62, 251}, {63, 255}};
  for (auto [six, eight] : cases) EXPECT_EQ(picture::widen(static_cast<std::uint8_t>(six)), eight) << six;
}

TEST(PictureRender, TwoPixelRowsPerCellAtEverySize) {
  // Horizontal stripes as tall as half a cell at 80 x 25: red over green.
  Screen s = pageWithColours();
  fill(s, [](int, int y) { return static_cast<std::uint8_t>(y % 8 < 4 ? 1 : 2); });
  const picture::RenderedPicture frame = picture::renderPicture(s, 25, 80);
  ASSERT_EQ(frame.cells.size(), 25u * 80u);
  for (const picture::RenderedCell& cell : frame.cells) {
    ASSERT_EQ(cell.ch, picture::kUpperHalf);
    ASSERT_EQ(cell.fg, (Rgb{255, 0, 0}));
    ASSERT_EQ(cell.bg, (Rgb{0, 255, 0}));
    ASSERT_FALSE(cell.text);
  }
}

TEST(PictureRender, CellsAverageOrRepeatThePixelsTheyCover) {
  // Left half red, right half white, top half of the page black (3).
  Screen s = pageWithColours();
  fill(s, [](int x, int y) { return static_cast<std::uint8_t>(y < 100 ? 3 : x < 160 ? 1 : 4); });
  struct Case {
    int rows, cols, row, col;
    Rgb fg, bg;
  };
  // The first cell's lower half covers as many red pixels as white, so green and blue average
  // 127.5 and round up to 128. At 400 rows half a cell is a quarter of a pixel row, so row 200
  // shows y = 100 in both halves.
  const Case cases[] = {
      {1, 1, 0, 0, {0, 0, 0}, {255, 128, 128}},    // the whole page in one cell
      {1, 2, 0, 1, {0, 0, 0}, {255, 255, 255}},
      {2, 2, 1, 0, {255, 0, 0}, {255, 0, 0}},
      {25, 80, 12, 39, {0, 0, 0}, {255, 0, 0}},    // rows 96..99 black, 100..103 red
      {400, 640, 200, 319, {255, 0, 0}, {255, 0, 0}},  // larger than the page: pixels repeat
      {400, 640, 200, 320, {255, 255, 255}, {255, 255, 255}},
      {400, 640, 199, 0, {0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const picture::RenderedPicture frame = picture::renderPicture(s, c.rows, c.cols);
    const picture::RenderedCell& cell = frame.at(c.row, c.col);
    EXPECT_EQ(cell.fg, c.fg) << c.rows << "x" << c.cols << " at " << c.row << "," << c.col;
    EXPECT_EQ(cell.bg, c.bg) << c.rows << "x" << c.cols << " at " << c.row << "," << c.col;
  }
  EXPECT_TRUE(picture::renderPicture(s, 0, 0).cells.empty());
}

TEST(PictureRender, TextThatIsNotBlankStandsOverThePicture) {
  Screen s = pageWithColours();
  fill(s, [](int, int) { return std::uint8_t{1}; });
  // Screen counts rows and columns from 1 and the rendered picture from 0, so (25, 80) here is
  // (24, 79) below.
  s.at(1, 1) = Cell{'L', Attr{14, 0, false}};
  s.at(25, 80) = Cell{'x', Attr{7, 1, false}};
  s.at(2, 1) = Cell{' ', Attr{15, 4, false}};  // blank: the picture shows
  const picture::RenderedPicture full = picture::renderPicture(s, 25, 80);
  EXPECT_TRUE(full.at(0, 0).text);
  EXPECT_EQ(full.at(0, 0).ch, 'L');
  EXPECT_EQ(full.at(0, 0).fg, (Rgb{255, 255, 85}));
  EXPECT_EQ(full.at(0, 0).attr.fg, 14);
  EXPECT_EQ(full.at(24, 79).ch, 'x');
  EXPECT_EQ(full.at(24, 79).bg, (Rgb{0, 0, 170}));
  EXPECT_FALSE(full.at(1, 0).text);
  EXPECT_EQ(full.at(1, 0).fg, (Rgb{255, 0, 0}));
  // A smaller area shows the text cells that fit in it.
  const picture::RenderedPicture small = picture::renderPicture(s, 10, 40);
  EXPECT_EQ(small.at(0, 0).ch, 'L');
  // The x at (25, 80) lies outside 10 x 40, so the L, known by its address, is the one text cell
  // left.
  for (const picture::RenderedCell& cell : small.cells)
    if (&cell != &small.at(0, 0)) {
      ASSERT_FALSE(cell.text);
    }
}

// Measures the colours from 16 to 255; the first sixteen are left out, as terminals may show them
// in colours of their own. On a tie the lower index stays.
int bruteForceNearest(Rgb c) {
  int best = 16;
  const auto d = [&](int i) {
    const Rgb p = picture::xterm256Rgb(i);
    return (p.r - c.r) * (p.r - c.r) + (p.g - c.g) * (p.g - c.g) + (p.b - c.b) * (p.b - c.b);
  };
  for (int i = 17; i < 256; ++i)
    if (d(i) < d(best)) best = i;
  return best;
}

TEST(PictureRender, NearestXtermColour) {
  // 95, 135, 175 are steps 1, 2 and 3 of the colour cube: 16 + 36 * 1 + 6 * 2 + 3 = 67.
  const std::pair<Rgb, int> cases[] = {
      {{0, 0, 0}, 16},     {{255, 255, 255}, 231}, {{255, 0, 0}, 196},   {{95, 135, 175}, 67},
      {{128, 128, 128}, 244}, {{8, 8, 8}, 232},   {{238, 238, 238}, 255}, {{100, 0, 0}, 52},
  };
  for (auto [rgb, index] : cases) EXPECT_EQ(picture::nearestXterm256(rgb), index) << int(rgb.r) << "," << int(rgb.g) << "," << int(rgb.b);
  std::mt19937 gen(2003);
  for (int i = 0; i < 3000; ++i) {
    const Rgb c{static_cast<std::uint8_t>(gen()), static_cast<std::uint8_t>(gen()), static_cast<std::uint8_t>(gen())};
    const Rgb a = picture::xterm256Rgb(picture::nearestXterm256(c));
    const Rgb b = picture::xterm256Rgb(bruteForceNearest(c));
    const auto dist = [&](Rgb p) { return (p.r - c.r) * (p.r - c.r) + (p.g - c.g) * (p.g - c.g) + (p.b - c.b) * (p.b - c.b); };
    // Distances are compared, not indexes: two colours may lie equally near, and either is a right
    // answer.
    ASSERT_EQ(dist(a), dist(b)) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  }
}

TEST(PictureRender, NearestTextColour) {
  // The second number limits the search to colours below it. With eight, 60, 60, 60 goes to black,
  // 60 away in each channel, and not to light grey, 110 away.
  const std::tuple<Rgb, int, int> cases[] = {
      {{250, 250, 90}, 16, 14}, {{250, 250, 90}, 8, 7},  // yellow, or light grey of the dark eight
      {{0, 0, 160}, 16, 1},     {{90, 90, 90}, 16, 8},   {{60, 60, 60}, 8, 0},
  };
  for (auto [rgb, count, colour] : cases) EXPECT_EQ(picture::nearestTextColour(rgb, count), colour) << count;
}

}  // namespace
