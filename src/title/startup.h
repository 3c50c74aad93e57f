#pragma once

#include <string_view>

struct Game;

// Runs the whole program on the given argument text (the command-line tail)
// and returns the exit status. Every ending, normal or through the error
// trap, comes back here.
int runProgram(Game& game, std::string_view argumentTail);

// The argument text as the game reads it: leading blanks skipped, a..z in
// capitals, everything else unchanged.
std::string normaliseArgument(std::string_view tail);
