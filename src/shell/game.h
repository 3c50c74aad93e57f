// What every screen works on: the one game state and the console.
#pragma once

#include "shell/console.h"
#include "shell/game_state.h"

struct Game {
  explicit Game(Host& host) : console(host) {}
  GameState state;
  Console console;
};
