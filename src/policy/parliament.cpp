#include "policy/parliament.h"

#include "shell/game.h"

void buildingScreen(Game&) {}
void membersScreen(Game&) {}
