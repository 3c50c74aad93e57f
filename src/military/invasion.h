/*
 * Declares the enemy strikes and the ending after a lost defence.
 */
#pragma once

struct Game;

void enemyInvasion(Game& game);
[[noreturn]] void gameOverScreen(Game& game);
