// The PC's text mode, worked out without SDL: the screen as a 640 x 400
// image of text-mode pixels in the VGA font and colours, and the blink and
// cursor phases of the text mode. The window and the browser show it.
#pragma once

#include <array>
#include <cstdint>

#include "core/screen.h"

namespace textmode {

inline constexpr int kImageWidth = 640;
inline constexpr int kImageHeight = 400;

// Pixels are 0xAARRGGBB with alpha 0xFF.
using Pixel = std::uint32_t;
using Image = std::array<Pixel, static_cast<std::size_t>(kImageWidth) * kImageHeight>;

// The sixteen colours of the VGA text mode.
Pixel textColour(int colour);
// A graphics palette entry of three 6-bit values.
Pixel paletteColour(const std::array<std::uint8_t, 3>& entry);

// The text mode counts its blinks in frames of 70 a second: blinking text
// is shown for 16 frames and hidden for 16, the cursor for 8 and 8.
inline constexpr double kFrameSeconds = 1.0 / 70.0;
inline constexpr double kBlinkPhaseSeconds = 16 * kFrameSeconds;
inline constexpr double kCursorPhaseSeconds = 8 * kFrameSeconds;

struct Phases {
  bool blinkShown = true;
  bool cursorShown = true;
  friend bool operator==(const Phases&, const Phases&) = default;
};
Phases phasesAt(double seconds);
// When the phase a screen depends on next turns, after `seconds`; a
// negative result when the screen looks the same in every phase.
double nextPhaseChange(const Screen& screen, double seconds);
// How long a wait for input may last, in whole milliseconds (-1: as long as
// it takes): until a deadline on the monotonic clock, now at `now` (a
// negative deadline: none), but, where the screen is seen, no longer than
// its next blink or cursor turn after `phase`.
int waitMilliseconds(const Screen& screen, double deadline, double now, double phase, bool seen);
// The phases as far as this screen shows them: a screen without blinking
// cells or cursor looks the same in all of them.
Phases visiblePhases(const Screen& screen, Phases phases);

// The cursor is the text mode's underline: scan lines 13 and 14 of the
// cell, in the cell's foreground colour.
inline constexpr int kCursorFirstLine = 13;
inline constexpr int kCursorLastLine = 14;

// The cells whose pixels differ between two screens in their phases,
// as a span of rows 1..25 (first > last when nothing differs).
struct RowSpan {
  int first = 1;
  int last = 0;
};
RowSpan changedRows(const Screen& before, Phases beforePhases, const Screen& after, Phases afterPhases);

// Draws the screen's rows in the span, the whole screen unless told; the
// image's other rows are left as they are. In graphics mode each page
// pixel is 2 x 2 image pixels and the text cells that are not blank stand
// over the picture.
void render(const Screen& screen, Phases phases, Image& image, RowSpan rows = {1, kRows});

}  // namespace textmode
