#include "week/news_events.h"

#include "shell/game.h"

void newsEvents(Game&) {}
