#include "platform/terminal_graphics.h"

#include <curses.h>

#include <algorithm>
#include <map>
#include <utility>

#include "platform/picture_render.h"

namespace {

using termcolor::Depth;

// The host makes its text pairs from 1 up, at most one for each of the
// 16 x 8 text colours; the picture's pairs start above them.
constexpr int kFirstPicturePair = 160;

// The terminal's number for a picture colour.
int colourNumber(picture::Rgb c, Depth depth) {
  switch (depth) {
    case Depth::Direct:
      // The colour itself is its number; those below 8 are the theme's.
      return std::max((c.r << 16) | (c.g << 8) | c.b, 8);
    case Depth::Colors256:
      return picture::nearestXterm256(c);
    case Depth::Colors16: {
      const int t = picture::nearestTextColour(c, 16);
      return termcolor::kAnsiOfBase[t & 7] + (t >= 8 ? 8 : 0);
    }
    default:
      return termcolor::kAnsiOfBase[picture::nearestTextColour(c, 8)];
  }
}

// Pairs made for pictures, kept from frame to frame. When a frame might
// not fit in what is left they are made afresh: every picture cell is
// painted again in that frame, so no cell keeps a stale pair.
std::map<std::pair<int, int>, int> pairs;
int nextPair = kFirstPicturePair;

int pairFor(int fg, int bg) {
  const auto key = std::make_pair(fg, bg);
  if (const auto found = pairs.find(key); found != pairs.end()) return found->second;
  const int p = nextPair++;
  init_extended_pair(p, fg, bg);
  pairs.emplace(key, p);
  return p;
}

}  // namespace

bool drawGraphicsPage(const Screen& screen, const TerminalArea& area) {
  if (area.depth == Depth::Mono) return false;
  const picture::RenderedPicture frame = picture::renderPicture(screen, area.rows, kCols);
  const int cells = frame.rows * frame.cols;
  if (COLOR_PAIRS - kFirstPicturePair < cells) return false;
  if (COLOR_PAIRS - nextPair < cells) {
    pairs.clear();
    nextPair = kFirstPicturePair;
  }
  const wchar_t upperHalf[2] = {L'\u2580', L'\0'};
  for (int r = 0; r < frame.rows; ++r)
    for (int c = 0; c < frame.cols; ++c) {
      const picture::RenderedCell& cell = frame.at(r, c);
      if (cell.text) continue;  // the host draws text cells over the picture
      int pair = pairFor(colourNumber(cell.fg, area.depth), colourNumber(cell.bg, area.depth));
      cchar_t cc;
      setcchar(&cc, upperHalf, A_NORMAL, 0, &pair);
      mvwadd_wch(stdscr, area.top + r, area.left + c, &cc);
    }
  return true;
}
