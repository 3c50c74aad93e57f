#include "extras/picture_viewer.h"

#include "shell/game.h"

void showPicture(Game&) {}
