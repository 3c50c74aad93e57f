/*
 * Declares one screen entry point; a forward declaration suffices for the reference.
 */
#pragma once

struct Game;

void budgetScreen(Game& game);
