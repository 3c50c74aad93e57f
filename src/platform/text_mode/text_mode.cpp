/*
 * Turns a Screen into pixels: the graphics page first when there is one, each page pixel doubled
 * both ways, then character cells over it. It keeps no state between calls; the phases of blink
 * and cursor are passed in, so the same arguments give the same image. phasesAt derives them from
 * a time, visiblePhases drops differences that cannot be seen, changedRows narrows the repaint to
 * a span of rows for render, and waitMilliseconds tells how long nothing will change by itself.
 */
#include "platform/text_mode/text_mode.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/text_mode/vga_font.h"

namespace textmode {

namespace {

// The VGA's own values, not a terminal theme's: the window is the text mode.
constexpr Pixel kTextColours[16] = {
    0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
    0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF, 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF,
};

bool hasBlink(const Screen& screen) {
  if (screen.graphicsMode) return false;  // text on the graphics page does not blink
  for (const auto& row : screen.cells)
    for (const Cell& c : row)
      if (c.attr.blink) return true;
  return false;
}

bool showsCursor(const Screen& screen) {
  return !screen.graphicsMode && screen.cursorVisible && screen.cursorRow >= 1 && screen.cursorRow <= kRows;
}

// A column beyond the last one is drawn in the last column, so the underline stays inside the
// image.
int cursorColumn(const Screen& screen) { return std::min(screen.cursorColumn, kCols); }

void drawCell(const Screen& screen, Phases phases, int row, int col, Image& image) {
  const Cell& cell = screen.at(row, col);
  const Pixel fg = textColour(cell.attr.fg);
  const Pixel bg = textColour(cell.attr.bg);
  // In its hidden phase a blinking cell is painted as plain background; the cursor's underline
  // still shows there in the foreground colour.
  const bool glyphShown = !(cell.attr.blink && !screen.graphicsMode && !phases.blinkShown);
  const bool cursorHere = showsCursor(screen) && phases.cursorShown && screen.cursorRow == row &&
                          cursorColumn(screen) == col;
  const int left = (col - 1) * vgafont::kGlyphWidth;
  const int top = (row - 1) * vgafont::kGlyphHeight;
  const vgafont::Glyph& glyph = vgafont::glyph(cell.ch);
  for (int y = 0; y < vgafont::kGlyphHeight; ++y) {
    const bool underline = cursorHere && y >= kCursorFirstLine && y <= kCursorLastLine;
    const std::uint8_t bits = glyph[static_cast<std::size_t>(y)];
    Pixel* out = &image[static_cast<std::size_t>((top + y) * kImageWidth + left)];
    // Bit 7 is the glyph's leftmost pixel, so bits 0x80 lights x = 0 alone.
    for (int x = 0; x < vgafont::kGlyphWidth; ++x)
      out[x] = underline || (glyphShown && ((bits >> (7 - x)) & 1)) ? fg : bg;
  }
}

// Page rows [firstY, endY).
void drawPage(const GraphicsPage& page, int firstY, int endY, Image& image) {
  Pixel colours[256];
  // All 256 entries are converted once per call, so any pixel byte is a valid index below.
  for (int i = 0; i < 256; ++i) colours[i] = paletteColour(page.palette[static_cast<std::size_t>(i)]);
  for (int y = firstY; y < endY; ++y) {
    const std::uint8_t* src = &page.pixels[static_cast<std::size_t>(y * kGraphicsWidth)];
    Pixel* top = &image[static_cast<std::size_t>(2 * y * kImageWidth)];
    Pixel* bottom = top + kImageWidth;
    for (int x = 0; x < kGraphicsWidth; ++x) top[2 * x] = top[2 * x + 1] = bottom[2 * x] = bottom[2 * x + 1] = colours[src[x]];
  }
}

}  // namespace

// The mask keeps the index inside the table: 17 gives colour 1.
Pixel textColour(int colour) { return kTextColours[colour & 15]; }

Pixel paletteColour(const std::array<std::uint8_t, 3>& entry) {
  return 0xFF000000u | std::uint32_t{eightBitComponent(entry[0])} << 16 |
         std::uint32_t{eightBitComponent(entry[1])} << 8 | eightBitComponent(entry[2]);
}

// Even-numbered phases are the shown ones, so both start shown at time 0.
Phases phasesAt(double seconds) {
  const auto blinkPhase = static_cast<long long>(std::floor(seconds / kBlinkPhaseSeconds));
  const auto cursorPhase = static_cast<long long>(std::floor(seconds / kCursorPhaseSeconds));
  return {blinkPhase % 2 == 0, cursorPhase % 2 == 0};
}

double nextPhaseChange(const Screen& screen, double seconds) {
  // The cursor's phases are half the blink's, so its turns include the blink's.
  double step = showsCursor(screen) ? kCursorPhaseSeconds : hasBlink(screen) ? kBlinkPhaseSeconds : 0;
  if (step == 0) return -1;
  // Strictly later than the given time: exactly on a turn, floor + 1 gives the following one, so a
  // caller never gets a wait of zero for the turn just reached.
  return (std::floor(seconds / step) + 1) * step;
}

namespace {

// Milliseconds until a moment, rounded up so a wait never ends just short
// of it and comes round again for nothing.
int millisecondsUntil(double moment, double now) {
  const double left = moment - now;
  if (left <= 0) return 0;
  // Capped before the cast, as a double beyond int's range must not be converted. 0.0004 seconds
  // left gives 1, not 0.
  return static_cast<int>(std::min(std::ceil(left * 1000.0), 2.0e9));
}

}  // namespace

// A negative deadline means none, and -1 comes back when no turn is due either. The deadline is
// measured against now and the turn against phase, so the two may run on different clocks; only
// the remaining times are compared.
int waitMilliseconds(const Screen& screen, double deadline, double now, double phase, bool seen) {
  int wait = deadline < 0 ? -1 : millisecondsUntil(deadline, now);
  const double turn = seen ? nextPhaseChange(screen, phase) : -1;
  if (turn >= 0) {
    const int untilTurn = millisecondsUntil(turn, phase);
    wait = wait < 0 ? untilTurn : std::min(wait, untilTurn);
  }
  return wait;
}

// A phase that nothing on the screen depends on is set to shown, so its turning does not look like
// a change.
Phases visiblePhases(const Screen& screen, Phases phases) {
  if (!hasBlink(screen)) phases.blinkShown = true;
  if (!showsCursor(screen)) phases.cursorShown = true;
  return phases;
}

void render(const Screen& screen, Phases phases, Image& image, RowSpan rows) {
  rows.first = std::max(rows.first, 1);
  rows.last = std::min(rows.last, kRows);
  // A text row stands over its share of the page's rows.
  constexpr int kPageRowsPerRow = kGraphicsHeight / kRows;
  // The page goes first because blank cells are skipped and let it show through. Row 3 alone
  // repaints page rows 16 to 23, which also wipes its old glyphs.
  if (screen.graphicsMode)
    drawPage(screen.graphics, (rows.first - 1) * kPageRowsPerRow, rows.last * kPageRowsPerRow, image);
  for (int row = rows.first; row <= rows.last; ++row)
    for (int col = 1; col <= kCols; ++col)
      if (!screen.graphicsMode || screen.at(row, col).ch != ' ') drawCell(screen, phases, row, col, image);
}

RowSpan changedRows(const Screen& before, Phases beforePhases, const Screen& after, Phases afterPhases) {
  RowSpan span;
  const auto mark = [&](int row) {
    // last below first marks an empty span, so first has to be settled before last is raised.
    span.first = span.last < span.first ? row : std::min(span.first, row);
    span.last = std::max(span.last, row);
  };
  if (before.graphicsMode != after.graphicsMode ||
      (after.graphicsMode && (before.graphics.pixels != after.graphics.pixels ||
                              before.graphics.palette != after.graphics.palette))) {
    return {1, kRows};
  }
  const bool blinkTurned = beforePhases.blinkShown != afterPhases.blinkShown;
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      const Cell& a = before.at(row, col);
      const Cell& b = after.at(row, col);
      if (!(a == b) || (blinkTurned && (a.attr.blink || b.attr.blink))) {
        mark(row);
        break;
      }
    }
  }
  const auto cursorLine = [](const Screen& s, Phases p) {
    // Row and column packed in one number: row 25, column 80 is 2580, and dividing by 100 gives
    // the row back. Zero is free to mean no cursor, as a shown one has row 1 or more.
    return showsCursor(s) && p.cursorShown ? s.cursorRow * 100 + cursorColumn(s) : 0;
  };
  const int cursorBefore = cursorLine(before, beforePhases);
  const int cursorAfter = cursorLine(after, afterPhases);
  if (cursorBefore != cursorAfter) {
    // A moved cursor marks both its rows, the old one to remove the underline and the new one to
    // draw it.
    if (cursorBefore) mark(cursorBefore / 100);
    if (cursorAfter) mark(cursorAfter / 100);
  }
  return span;
}

}  // namespace textmode
