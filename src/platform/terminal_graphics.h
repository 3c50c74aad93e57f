// The 320 x 200 graphics page on a text terminal.
#pragma once

#include "platform/terminal_colors.h"
#include "shell/screen.h"

// Where the 80 x 25 screen stands in the curses window.
struct TerminalArea {
  int top = 0;
  int left = 0;
  int rows = kRows;  // 24 or 25: how many rows of the screen fit
  termcolor::Depth depth = termcolor::Depth::Colors256;
};

// Paints the graphics page of a screen in graphics mode into stdscr over
// the area. Returns false when it painted nothing; the text cells are then
// drawn as in text mode. Either way the host draws the text cells that are
// not blank on top afterwards.
bool drawGraphicsPage(const Screen& screen, const TerminalArea& area);
