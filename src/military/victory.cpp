#include "military/victory.h"

#include "shell/game.h"

void victoryScreen(Game&) {
  // Not built yet.
  throw ProgramEnd{0};
}
