/*
 * Declares the winning screen, which ends the program's run.
 */
#pragma once

struct Game;

[[noreturn]] void victoryScreen(Game& game);
