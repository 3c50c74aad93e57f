// What every screen works on: the one game state and the console.
#pragma once

#include "core/console.h"
#include "core/game_state.h"

struct Game {
  explicit Game(Host& host) : console(host) {}
  GameState state;
  Console console;
};
