#include "military/war_situation.h"

#include "shell/game.h"

void warSituationScreen(Game&) {}
