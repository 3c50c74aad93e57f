#include "military/attack.h"

#include "shell/game.h"

void attackCountry(Game&, int) {}
