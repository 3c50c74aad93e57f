/*
 * Entry to the support-level screen, which runs until Esc.
 */
#pragma once

struct Game;

void imageScreen(Game& game);
