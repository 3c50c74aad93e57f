/*
 * Declares the screen that types out the story text.
 */
#pragma once

struct Game;

void storyScreen(Game& game);
