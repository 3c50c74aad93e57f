#include "military/invasion.h"

#include "shell/game.h"

void enemyInvasion(Game&) {}
void gameOverScreen(Game&) {
  // Not built yet.
  throw ProgramEnd{0};
}
