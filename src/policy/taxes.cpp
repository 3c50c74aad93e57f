#include "policy/taxes.h"

#include "shell/game.h"

void taxScreen(Game&) {}
