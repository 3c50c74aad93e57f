#include "military/recruitment.h"

#include "shell/game.h"

void recruitmentScreen(Game&) {}
