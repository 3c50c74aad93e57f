// Paths as text, and the few questions the game asks the file system
// about them. The game's own rather than std::filesystem: these few calls
// brought some 20 KB of its code into the browser's download. Each does
// what its std::filesystem namesake does on POSIX.
#pragma once

#include <string>
#include <string_view>

namespace paths {

// dir / name: name itself when it is absolute or dir is empty.
std::string join(std::string_view dir, std::string_view name);
// parent_path(): all but the last part ("" for a bare name); a root is
// its own parent.
std::string parent(std::string_view path);
// lexically_normal(): without "." and empty parts, a ".." taking away
// the name before it; "." for nothing left.
std::string normal(std::string_view path);

// Following links, false where it cannot be told.
bool exists(const std::string& path);
bool isRegularFile(const std::string& path);
bool isDirectory(const std::string& path);

// create_directories(): the directory and any missing parent of it.
// Returns 0 when it is there, else the errno of what failed (ENOTDIR where
// something other than a directory has its name or a parent's).
int makeDirectories(const std::string& dir);

}  // namespace paths
