/*
 * Finds data files by trying the current directory, then a list of directories. The overloads
 * without directories or an executable path fetch the environment and /proc/self/exe and pass them
 * on, so the search rules themselves depend on the arguments and the file system.
 */
#include "core/data_dir.h"

#include <unistd.h>

#include <cstdlib>

#include "core/paths.h"

std::vector<std::string> dataDirectories(const char* overrideDir, const std::string& executable) {
  if (overrideDir != nullptr && *overrideDir != '\0') return {overrideDir};
  // Without the executable's path there is nothing to resolve against, which leaves findDataFile
  // only the name as given.
  if (executable.empty()) return {};
  // Both relative paths are worked out by CMake from the install layout and
  // the build tree, so they hold for any prefix.
  return {besideExecutable(executable, VALTAKOURA_DATA_FROM_BINARY),
          besideExecutable(executable, VALTAKOURA_ASSETS_FROM_BINARY)};
}

std::string besideExecutable(const std::string& executable, std::string_view relative) {
  return paths::normal(paths::join(paths::parent(executable), relative));
}

std::string findDataFile(std::string_view name, const std::vector<std::string>& directories) {
  const std::string file(name);
  if (paths::isRegularFile(file)) return file;
  for (const std::string& dir : directories) {
    std::string candidate = paths::join(dir, file);
    if (paths::isRegularFile(candidate)) return candidate;
  }
  return file;
}

std::string executablePath() {
  std::string path(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return "";
    // readlink neither adds a terminator nor reports truncation, so a completely filled buffer is
    // ambiguous: 256 bytes returned into 256 means another try with 512.
    if (static_cast<std::size_t>(n) < path.size()) return path.substr(0, static_cast<std::size_t>(n));
    path.resize(path.size() * 2);  // perhaps cut short: again with room to spare
  }
}

std::vector<std::string> dataDirectories() {
  // getenv gives null for an unset variable, which the overload treats like an empty one.
  return dataDirectories(std::getenv("VALTAKOURA_DATA_DIR"), executablePath());
}

bool isInstalledGame(const std::string& executable) {
  if (executable.empty()) return false;
  return paths::isDirectory(besideExecutable(executable, VALTAKOURA_DATA_FROM_BINARY));
}

bool isInstalledGame() { return isInstalledGame(executablePath()); }

std::string findDataFile(std::string_view name) { return findDataFile(name, dataDirectories()); }
