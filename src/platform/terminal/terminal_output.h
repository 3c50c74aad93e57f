// Text for the terminal outside curses: the SGR sequence of a cell's
// colours and the last screen as lines that stay in the scrollback.
#pragma once

#include <string>

#include "platform/terminal/terminal_colors.h"
#include "core/screen.h"

namespace termout {

// Resets every attribute and sets the cell's colours.
std::string sgr(const Attr& attr, termcolor::Depth depth, bool hasDim);

// Rows 1 up to the cursor (the cursor's row too when something stands
// left of the cursor) as UTF-8 with colours, each row ending in an SGR
// reset and a newline. Blanks on black at a row's end are left out so a
// narrower terminal does not wrap them.
std::string finalScreenText(const Screen& screen, termcolor::Depth depth, bool hasDim);

}  // namespace termout
