// Written here rather than taken from chafa: chafa comes in the pictures
// module, and this is what the game shows when that cannot be opened. The
// table is small because the terminals' palettes are few and fixed.
#include "platform/terminal/symbol_pictures.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>

#include "platform/system/modules.h"
#include "platform/terminal/quadrant_cells.h"

namespace termpic {

using termcolor::Depth;

namespace {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

Rgb split(std::uint32_t rgb) {
  return {static_cast<int>(rgb >> 16 & 255), static_cast<int>(rgb >> 8 & 255), static_cast<int>(rgb & 255)};
}

int distance(const Rgb& a, const Rgb& b) {
  return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}

// The levels of xterm's 6 x 6 x 6 cube, and the nearest of them.
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

int nearestLevel(int v) {
  int best = 0;
  for (int i = 1; i < 6; ++i)
    if (std::abs(kCubeLevels[i] - v) < std::abs(kCubeLevels[best] - v)) best = i;
  return best;
}

int nearest256(const Rgb& c) {
  // The cube is nearest channel by channel; the grey ramp (8, 18, .. 238)
  // nearest at the channels' mean.
  const int r = nearestLevel(c.r), g = nearestLevel(c.g), b = nearestLevel(c.b);
  const Rgb cube{kCubeLevels[r], kCubeLevels[g], kCubeLevels[b]};
  const int grey = std::clamp(((c.r + c.g + c.b) / 3 - 8 + 5) / 10, 0, 23);
  const int level = 8 + 10 * grey;
  return distance(c, {level, level, level}) < distance(c, cube) ? 232 + grey : 16 + 36 * r + 6 * g + b;
}

// The sixteen colours as terminals show them unless their theme says
// otherwise (xterm's own), in the terminal's numbers.
constexpr std::array<std::uint32_t, 16> kTerminal16 = {
    0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
    0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// The nearest of the first `count` of them.
int nearestOfTheFirst(const Rgb& c, int count) {
  int best = 0;
  for (int i = 1; i < count; ++i)
    if (distance(c, split(kTerminal16[i])) < distance(c, split(kTerminal16[best]))) best = i;
  return best;
}

bool bright(std::uint32_t rgb) {
  const Rgb c = split(rgb);
  return 299 * c.r + 587 * c.g + 114 * c.b >= 128 * 1000;
}

// The Linux console's fonts: a cell's two colours mixed by its shades, as
// much of the foreground as the cell's quadrants had.
char32_t shadeFor(int mask) {
  switch (std::popcount(static_cast<unsigned>(mask))) {
    case 0: return U' ';
    case 1: return U'░';
    case 4: return U'█';
    default: return U'▒';
  }
}

}  // namespace

OpenPictureEncoder pictureModule() {
  return moduleEntry<OpenPictureEncoder>("pictures", VALTAKOURA_PICTURE_ENCODER_SYMBOL,
                                         "the game drew its pictures in symbols of its own");
}

std::unique_ptr<PictureEncoder> picturesWithoutModule(const Environment& env) {
  // Sixel, kitty and iTerm2 images are made in the module alone.
  Mode chosen = Mode::Symbols;
  const bool none = parseModeName(variable(env, "VALTAKOURA_PICTURES"), chosen) && chosen == Mode::None;
  return std::make_unique<SymbolPictures>(none ? Mode::None : Mode::Symbols, env.depth, symbolsFor(env));
}

int nearestColour(std::uint32_t rgb, Depth depth) {
  const Rgb c = split(rgb);
  switch (depth) {
    case Depth::Direct: return rgb < 8 ? 0x010101 : static_cast<int>(rgb);
    case Depth::Colors256: return nearest256(c);
    case Depth::Colors16: return nearestOfTheFirst(c, 16);
    case Depth::Colors8:
    case Depth::Mono: return nearestOfTheFirst(c, 8);
  }
  return 0;
}

SymbolPictures::SymbolPictures(Mode mode, Depth depth, Symbols symbols) : mode_(mode), depth_(depth), symbols_(symbols) {}

const std::vector<termupdate::Look>& SymbolPictures::symbolCells(const Screen& screen, int rows) {
  if (mode_ != Mode::Symbols) rows = 0;
  if (drawn_ && rows_ == rows && page_.pixels == screen.graphics.pixels && page_.palette == screen.graphics.palette)
    return cells_;
  const std::vector<QuadrantCell> cells = quadrantCells(screen.graphics, rows, ditherStrength(depth_));
  cells_.assign(cells.size(), termupdate::Look{});
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const QuadrantCell& q = cells[i];
    termupdate::Look& l = cells_[i];
    const int mask = quadrantMask(q.ch);
    if (depth_ == Depth::Mono) {
      // The shape alone, in the terminal's foreground where the picture is
      // bright.
      const bool fg = bright(q.fg), bg = bright(q.bg);
      const int lit = fg == bg ? (fg ? 15 : 0) : fg ? mask : 15 - mask;
      l.ch = symbols_ == Symbols::ConsoleShades ? shadeFor(lit) : quadrantSymbol(lit);
      continue;
    }
    l.fg = nearestColour(q.fg, depth_);
    l.bg = nearestColour(q.bg, depth_);
    l.ch = symbols_ == Symbols::ConsoleShades ? shadeFor(mask) : q.ch;
    // Two halves that came out in one colour are a blank.
    if (l.fg == l.bg) l.ch = U' ';
    if (l.ch == U' ') l.fg = l.bg;
  }
  page_ = screen.graphics;
  rows_ = rows;
  drawn_ = true;
  return cells_;
}

}  // namespace termpic
