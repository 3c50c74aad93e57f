#pragma once

struct Game;

// The title screen and its five-row main menu, for the rest of the run.
[[noreturn]] void titleLoop(Game& game);
