#include "core/paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

namespace paths {

std::string join(std::string_view dir, std::string_view name) {
  if (dir.empty() || (!name.empty() && name[0] == '/')) return std::string(name);
  std::string path(dir);
  if (path.back() != '/') path += '/';
  return path.append(name);
}

std::string parent(std::string_view path) {
  const std::size_t firstName = path.find_first_not_of('/');
  if (firstName == std::string_view::npos) return std::string(path);  // empty, or a root alone
  // A trailing separator ends in an empty name, whose parent is all before it.
  std::size_t end = path.back() == '/' ? path.size() - 1 : path.find_last_of('/');
  if (end == std::string_view::npos) return "";
  while (end > 0 && path[end - 1] == '/') --end;
  return std::string(path.substr(0, end == 0 ? firstName : end));
}

std::string normal(std::string_view path) {
  if (path.empty()) return "";
  const bool absolute = path[0] == '/';
  std::vector<std::string_view> names;
  bool endsInDirectory = false;  // in "/", "." or "..": the result ends in "/"
  for (std::size_t at = 0; at <= path.size();) {
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view name = path.substr(at, end - at);
    at = end + 1;
    endsInDirectory = name.empty() || name == "." || name == "..";
    if (name.empty() || name == ".") continue;
    if (name != "..") {
      names.push_back(name);
    } else if (!names.empty() && names.back() != "..") {
      names.pop_back();
    } else if (!absolute) {
      names.push_back(name);  // above the start of a relative path; a root's ".." is the root
    }
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += '/';
    out.append(names[i]);
  }
  if (names.empty()) return absolute ? out : ".";
  if (endsInDirectory && names.back() != "..") out += '/';
  return out;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool isRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int makeDirectories(const std::string& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (errno != ENOENT) return errno;
  const std::string above = parent(dir);
  if (!above.empty() && above != dir) {
    if (const int error = makeDirectories(above)) return error;
  }
  if (::mkdir(dir.c_str(), 0777) == 0) return 0;
  const int error = errno;
  // Made meanwhile by someone else, or a name such as "a/.." that is there.
  return error == EEXIST && isDirectory(dir) ? 0 : error;
}

}  // namespace paths
