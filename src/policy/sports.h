/*
 * Entry to the tournament screen, which runs until Esc.
 */
#pragma once

struct Game;

void sportsScreen(Game& game);
