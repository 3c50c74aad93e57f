/*
 * Declares the screen for choosing a country and a task.
 */
#pragma once

struct Game;

void warSituationScreen(Game& game);
