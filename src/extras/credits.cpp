#include "extras/credits.h"

#include "shell/game.h"

void creditsScreen(Game&) {}
