#include "week/weekly_consequences.h"

#include "shell/game.h"

void weeklyConsequences(Game&) {}
