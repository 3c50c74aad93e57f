/*
 * Declares the help screen; a reference needs Game only named.
 */
#pragma once

struct Game;

void helpScreen(Game& game);
