#pragma once

#include <string_view>

struct Game;

// The one normal end of the program: the thank-you banner, a farewell
// line, exit status 0.
[[noreturn]] void leavingScreen(Game& game);
// Where every run-time failure goes: offers to save, then leaves.
[[noreturn]] void errorTrap(Game& game);

std::string_view farewellLine(int n);
