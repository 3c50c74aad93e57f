#include "platform/terminal_graphics.h"

// Pictures are not drawn yet: a screen in graphics mode shows its text.
bool drawGraphicsPage(const Screen&, const TerminalArea&) { return false; }
