// The terminal back end on ncursesw.
#pragma once

#include <functional>

#include "core/host.h"

// Sets up the terminal, runs the game on it and restores the terminal on
// every way out (normal end, exception, fatal signal). Returns the game's
// exit status; when there is no usable terminal, says so in one line on
// stderr and returns non-zero without running the game.
int runInTerminal(const std::function<int(Host&)>& game);
