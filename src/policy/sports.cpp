#include "policy/sports.h"

#include "shell/game.h"

void sportsScreen(Game&) {}
