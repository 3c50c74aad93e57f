// A week's end played from a given state on the headless host, for the
// tests that must know a state survives play: Up to "Seuraava viikko",
// Enter, then "e" and Enter by turns for whatever the week asks, a bounded
// number of keys in all.
#pragma once

#include <optional>
#include <string>

#include "core/console.h"
#include "core/failure.h"
#include "core/game.h"
#include "platform/headless/headless_host.h"
#include "week/game_screen.h"

// The run-time failure the week ran into, with the screen it stood on;
// nothing when it came through (or ended the game its own way).
inline std::optional<std::string> failureInAWeek(const GameState& state, int keys = 400) {
  HeadlessHost host(43200.0);
  int pressed = 0;
  host.setKeySource([&]() -> std::string {
    ++pressed;
    if (pressed == 1) return std::string(key::Up);
    if (pressed > keys) return "";
    return pressed % 2 == 0 ? std::string(key::Enter) : std::string("e");
  });
  Game game(host);
  game.state = state;
  try {
    gameScreen(game);
  } catch (const ScriptExhausted&) {
  } catch (const ProgramEnd&) {  // defeat, an overthrow, a victory: the game's own ends
  } catch (const RuntimeFailure& failure) {
    return std::string(failure.what()) + "\n" + screenText(host.shown());
  }
  return std::nullopt;
}
