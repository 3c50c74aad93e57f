/*
 * Finds a data file by trying the current directory first and then a list of directories. That
 * list comes from an environment override or from where the executable stands. The overloads
 * without those parameters read the environment and /proc/self/exe and hand the results to the
 * ones that do the work. Nothing is cached, so every such lookup reads both again.
 */
#include "core/data_dir.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

std::vector<std::string> dataDirectories(const char* overrideDir, const std::string& executable) {
  if (overrideDir != nullptr && *overrideDir != '\0') return {overrideDir};
  if (executable.empty()) return {};
  // Both relative paths are worked out by CMake from the install layout and
  // the build tree, so they hold for any prefix.
  const fs::path bin = fs::path(executable).parent_path();
  return {(bin / VALTAKOURA_DATA_FROM_BINARY).lexically_normal().string(),
          (bin / VALTAKOURA_ASSETS_FROM_BINARY).lexically_normal().string()};
}

std::string findDataFile(std::string_view name, const std::vector<std::string>& directories) {
  const std::string file(name);
  // With an error code the checks don't throw: a missing or unreadable directory counts as a miss
  // and the search goes on.
  std::error_code ec;
  if (fs::is_regular_file(file, ec)) return file;
  for (const std::string& dir : directories) {
    // An absolute name replaces dir here, so it is never looked up below the data directories.
    const fs::path candidate = fs::path(dir) / file;
    if (fs::is_regular_file(candidate, ec)) return candidate.string();
  }
  return file;
}

std::string executablePath() {
  std::error_code ec;
  const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : executable.string();
}

std::vector<std::string> dataDirectories() {
  return dataDirectories(std::getenv("VALTAKOURA_DATA_DIR"), executablePath());
}

bool isInstalledGame(const std::string& executable) {
  if (executable.empty()) return false;
  std::error_code ec;
  return fs::is_directory((fs::path(executable).parent_path() / VALTAKOURA_DATA_FROM_BINARY).lexically_normal(), ec);
}

bool isInstalledGame() { return isInstalledGame(executablePath()); }

std::string findDataFile(std::string_view name) { return findDataFile(name, dataDirectories()); }
