/*
 * Declares the screen for hiring and discharging soldiers.
 */
#pragma once

struct Game;

void recruitmentScreen(Game& game);
