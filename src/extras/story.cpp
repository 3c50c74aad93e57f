#include "extras/story.h"

#include "shell/game.h"

void storyScreen(Game&) {}
