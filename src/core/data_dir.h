// Where the game's data (the start-up pictures, a translation catalogue) is
// read from, so that an installed tree works wherever it is moved.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The directories searched after the current directory, in order:
// VALTAKOURA_DATA_DIR alone when it is set and not empty; otherwise the
// installed data directory relative to the executable, then the build
// tree's assets relative to it.
std::vector<std::string> dataDirectories(const char* overrideDir, const std::string& executable);

// The path to open for a data file: the name itself when it is in the
// current directory (a player's own picture wins), else the first of the
// data directories that holds it, else the name itself, so that opening
// it fails the way a missing file always has.
std::string findDataFile(std::string_view name, const std::vector<std::string>& directories);

// This process's executable (/proc/self/exe), or empty when it cannot be
// read.
std::string executablePath();

// A path relative to the executable's directory (one of the install
// layout's, worked out by CMake), made plain.
std::string besideExecutable(const std::string& executable, std::string_view relative);

// dataDirectories of this process: its environment and /proc/self/exe.
std::vector<std::string> dataDirectories();

// findDataFile with the directories of this process: its environment and
// /proc/self/exe.
std::string findDataFile(std::string_view name);

// Whether this is an installed game: its data directory stands where the
// install layout puts it beside the executable (not a build tree).
bool isInstalledGame(const std::string& executable);
bool isInstalledGame();
