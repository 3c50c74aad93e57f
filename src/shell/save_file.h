#pragma once

#include <string>
#include <string_view>

struct Game;
struct GameState;

inline constexpr std::string_view kSaveFileName = "save1.tlk";

// The three lines of the save file, CR LF ended, in code page 437.
std::string saveFileText(const GameState& state);
// Reads the 70 items into the state; a damaged or short text is a failure
// (the fields read before it keep their new values).
void readSaveFileText(GameState& state, std::string_view text);

// Writes save1.tlk beside the old one and replaces it only when complete.
void saveGame(const GameState& state);
// Reads save1.tlk and runs the game screen on it; never returns.
[[noreturn]] void loadGame(Game& game);
