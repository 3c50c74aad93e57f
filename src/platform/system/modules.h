// The game's own modules: the window (SDL2) and the terminal's sound
// (ALSA), each a shared object opened with dlopen only when a run needs it.
// Linked in, their libraries were mapped at every start, and the terminal
// game spent most of its start-up and memory on a window it never opened.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Every module exports this, and the game opens no module of another
// version: the two share types whose layout may have changed.
#define VALTAKOURA_MODULE_VERSION_SYMBOL "valtakoura_module_version"
#define VALTAKOURA_EXPORT_MODULE_VERSION \
  extern "C" __attribute__((visibility("default"))) const char* valtakoura_module_version() { return VALTAKOURA_VERSION; }

struct Module {
  void* handle = nullptr;  // null when it could not be opened
  // No file of that name in any of the directories: this build or
  // installation has no such module.
  bool missing = false;
  std::string problem;  // why it could not be opened
};

// The directories searched, in order: the installed one relative to the
// executable, then the build tree's.
std::vector<std::string> moduleDirectories(const std::string& executable);

// Opens NAME.so from the first directory that has it. A module stays
// loaded until the program ends (its threads and SDL's may outlive any
// object of ours).
Module openModule(std::string_view name);

// The address of a module's symbol, or null.
void* moduleSymbol(const Module& module, const char* symbol);
