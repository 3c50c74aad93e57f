/*
 * Declares the main game loop, which never returns to its caller.
 */
#pragma once

struct Game;

[[noreturn]] void gameScreen(Game& game);
