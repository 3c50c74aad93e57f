#include "week/week_advance.h"

#include "shell/game.h"

void weekAdvance(Game&) {}
