#include "military/army.h"

#include "shell/game.h"

void armyScreen(Game&) {}
