/*
 * Declares the screen for readiness, fitness and training camps.
 */
#pragma once

struct Game;

void armyScreen(Game& game);
