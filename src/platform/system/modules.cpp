/*
 * Finds, opens and checks the shared objects that hold optional parts of the game. Failures come
 * back in the Module as a null handle and a reason, and moduleSymbol() passes such a handle on as
 * null, so callers can test just the symbol.
 */
#include "platform/system/modules.h"

#include <dlfcn.h>

#include <filesystem>

#include "core/data_dir.h"

namespace fs = std::filesystem;

std::vector<std::string> moduleDirectories(const std::string& executable) {
  // With no directories to search, openModule() reports the module as missing.
  if (executable.empty()) return {};
  // Worked out by CMake from the install layout and the build tree.
  const fs::path bin = fs::path(executable).parent_path();
  return {(bin / VALTAKOURA_MODULES_FROM_BINARY).lexically_normal().string(),
          (bin / VALTAKOURA_BUILT_MODULES_FROM_BINARY).lexically_normal().string()};
}

Module openModule(std::string_view name) {
  Module module;
  const std::string file = std::string(name) + ".so";
  std::error_code ec;
  for (const std::string& dir : moduleDirectories(executablePath())) {
    const fs::path path = fs::path(dir) / file;
    if (!fs::is_regular_file(path, ec)) continue;
    // RTLD_NOW makes an unresolved function fail here, with a reason, instead of at its first
    // call. RTLD_LOCAL keeps apart the version symbol that every module exports under the same
    // name.
    module.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module.handle == nullptr) {
      const char* why = dlerror();
      module.problem = why != nullptr ? why : "cannot open " + path.string();
      return module;
    }
    using Version = const char* (*)();
    const auto version = reinterpret_cast<Version>(dlsym(module.handle, VALTAKOURA_MODULE_VERSION_SYMBOL));
    if (version == nullptr || std::string_view(version()) != VALTAKOURA_VERSION) {
      module.problem = path.string() + " belongs to another version of the game than " VALTAKOURA_VERSION;
      // Never called into, so it may go again.
      dlclose(module.handle);
      module.handle = nullptr;
    }
    // The first file found decides, even if refused; later directories are not tried.
    return module;
  }
  module.missing = true;
  module.problem = "no " + file + " beside the game";
  return module;
}

void* moduleSymbol(const Module& module, const char* symbol) {
  return module.handle != nullptr ? dlsym(module.handle, symbol) : nullptr;
}
