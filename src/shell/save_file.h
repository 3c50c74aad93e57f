#pragma once

#include <string>
#include <string_view>

struct Game;
struct GameState;

inline constexpr std::string_view kSaveFileName = "save1.tlk";

// The three lines of the save file, CR LF ended, in code page 437.
std::string saveFileText(const GameState& state);
// The same lines in UTF-8, each ended by a line feed: for people to read.
std::string saveFileLines(const GameState& state);
// Reads the 70 items into the state; a damaged or short text is a failure
// (the fields read before it keep their new values).
void readSaveFileText(GameState& state, std::string_view text);

// Where the save is: save1.tlk in VALTAKOURA_SAVE_DIR when that is set,
// else in the current directory.
std::string saveFilePath();

// Writes the save to a fresh file beside the old one and puts it in its
// place only when complete; the directory is made when it is missing.
// A failure leaves the old save as it was.
void saveGame(const GameState& state);
// Reads the save and runs the game screen on it; never returns.
[[noreturn]] void loadGame(Game& game);
