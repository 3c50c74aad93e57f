// Text for the terminal outside curses: the SGR sequence of a cell's
// colours, the last screen as lines that stay in the scrollback, and the
// write that sends such bytes.
#pragma once

#include <string>
#include <string_view>

#include "core/screen.h"
#include "platform/terminal/terminal_colors.h"

namespace termout {

// Resets every attribute and sets the cell's colours.
std::string sgr(const Attr& attr, termcolor::Depth depth, bool hasDim);

// Rows 1 up to the cursor (the cursor's row too when something stands
// left of the cursor) as UTF-8 with colours, each row ending in an SGR
// reset and a newline. Blanks on black at a row's end are left out so a
// narrower terminal does not wrap them.
std::string finalScreenText(const Screen& screen, termcolor::Depth depth, bool hasDim);

// How a terminal takes a window title: the bytes before and after one,
// and those that put its own title back. No title where `before` is empty.
struct TitleSequences {
  std::string before;
  std::string after;
  std::string restore;
};
// xterm's title stack: the title before the first change is pushed, and
// popped again on the way out, where the terminal keeps one.
inline constexpr std::string_view kTitlePush = "\x1b[22;0t";
inline constexpr std::string_view kTitlePop = "\x1b[23;0t";
// From terminfo's status line (tsl, fsl, dsl; nullptr where it has none),
// else xterm's OSC 2 for the terminal types known to take it.
TitleSequences titleSequences(std::string_view term, const char* tsl, const char* fsl, const char* dsl);
// The bytes of a title between `before` and `after`: without control
// characters, which would end the title early or reach the terminal.
std::string titleText(std::string_view title);

// Writes all of the bytes to fd, through interrupted writes and, where
// another program made the terminal non-blocking, waits for room: for at
// most timeoutMs in all, or for ever when it is negative. False when the
// terminal would not take them in time or failed.
bool writeAll(int fd, std::string_view bytes, int timeoutMs);

}  // namespace termout
