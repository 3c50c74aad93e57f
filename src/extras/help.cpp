#include "extras/help.h"

#include "shell/game.h"

void helpScreen(Game&) {}
