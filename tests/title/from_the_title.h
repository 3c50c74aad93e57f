// The program played from its start (without the pictures) on a new
// game's state, the keys pressed in turn until they run out: for the
// tests that check what the screen a key script leads to tells its host.
#pragma once

#include <string_view>
#include <vector>

#include "core/failure.h"
#include "core/game.h"
#include "platform/headless/headless_host.h"
#include "title/startup.h"

inline void playFromTheTitle(HeadlessHost& host, Game& game, const std::vector<std::string_view>& keys) {
  initialiseGameState(game.state);
  for (std::string_view k : keys) host.press(k);
  try {
    runProgram(game, "NOFOTO");
  } catch (const ScriptExhausted&) {
  }
}
