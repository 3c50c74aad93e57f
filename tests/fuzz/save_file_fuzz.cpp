// Any bytes as a save file: reading either fills the state or fails cleanly.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shell/failure.h"
#include "shell/game_state.h"
#include "shell/save_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  GameState state;
  initialiseGameState(state);
  try {
    readSaveFileText(state, std::string_view(reinterpret_cast<const char*>(data), size));
    // What was read must write back out without failing.
    (void)saveFileText(state);
  } catch (const RuntimeFailure&) {
  }
  return 0;
}
