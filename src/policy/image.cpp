#include "policy/image.h"

#include "shell/game.h"

void imageScreen(Game&) {}
