#pragma once

struct Game;

// The week's random news item, then the enemy invasion step.
void newsEvents(Game& game);
// Shows item h from its first line with its question and effect; no draw of
// the item and no key pause after it.
void showNewsItem(Game& game, int h);
