/*
 * Entry to the tax screen, which runs until Esc.
 */
#pragma once

struct Game;

void taxScreen(Game& game);
