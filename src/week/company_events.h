#pragma once

struct Game;

// One week in four a piece of business news, then the random news.
void companyEvents(Game& game);
// The business news alone.
void companyNews(Game& game);

// Items in the list, and the item a draw reaches with this sum of the
// support levels: the more support, the further down towards the good news.
int companyEventCount();
int companyEventReached(float draw, double supportSum);
// Item h (1..companyEventCount()) with its lines, name changes and effect.
void showCompanyEvent(Game& game, int h);
