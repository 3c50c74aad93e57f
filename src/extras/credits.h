/*
 * Declares the credits screen; a reference needs Game only named.
 */
#pragma once

struct Game;

void creditsScreen(Game& game);
