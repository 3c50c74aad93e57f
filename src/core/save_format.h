// The save's format: three lines of items in code page 437, and the range
// every stored value must fall in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct GameState;

// The longest a save file may be: the game writes a few hundred bytes, and
// a longer text is no save of its, wherever it comes from.
inline constexpr std::size_t kLargestSave = 64 * 1024;

// The three lines of the save file, CR LF ended, in code page 437.
std::string saveFileText(const GameState& state);
// The same lines in UTF-8, each ended by a line feed: for people to read.
std::string saveFileLines(const GameState& state);
// Reads the 70 items into the state; a damaged or short text is a failure
// (the fields read before it keep their new values).
void readSaveFileText(GameState& state, std::string_view text);
