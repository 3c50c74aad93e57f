// Any bytes as a save file: reading either fills the state or fails
// cleanly, and a state that loads plays a week's end without failing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/headless_host.h"
#include "shell/console.h"
#include "shell/failure.h"
#include "shell/game.h"
#include "shell/save_file.h"
#include "week/game_screen.h"

namespace {

// From the game screen: Up to "Seuraava viikko", Enter, then answers and
// key presses for whatever the week's end asks, a bounded number of them.
void playAWeek(GameState& loaded) {
  HeadlessHost host(43200.0);
  int keys = 0;
  host.setKeySource([&]() -> std::string {
    ++keys;
    if (keys == 1) return std::string(key::Up);
    if (keys > 400) return "";
    return keys % 2 == 0 ? std::string(key::Enter) : std::string("e");
  });
  Game game(host);
  game.state = loaded;
  try {
    gameScreen(game);
  } catch (const ScriptExhausted&) {
  } catch (const ProgramEnd&) {  // defeat, an overthrow, a victory: the game's own ends
  } catch (const RuntimeFailure& failure) {
    std::fprintf(stderr, "a loaded save failed in play: %s\n", failure.what());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  GameState state;
  initialiseGameState(state);
  try {
    readSaveFileText(state, std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const RuntimeFailure&) {
    return 0;
  }
  // What was read must write back out without failing, and play on.
  (void)saveFileText(state);
  playAWeek(state);
  return 0;
}
