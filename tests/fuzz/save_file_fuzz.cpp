// Any bytes as a save file: reading either fills the state or fails
// cleanly, and a state that loads plays a week's end without failing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/failure.h"
#include "core/game.h"
#include "core/save_file.h"
#include "week_from_state.h"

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
  if (const auto failure = failureInAWeek(state)) {
    std::fprintf(stderr, "a loaded save failed in play: %s\n", failure->c_str());
    std::abort();
  }
  return 0;
}
