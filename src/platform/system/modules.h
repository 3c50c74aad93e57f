// The game's own modules: the window (SDL2), the terminal's sound (ALSA)
// and the terminal's pictures (chafa), each a shared object opened with
// dlopen only when a run needs it. Linked in, their libraries were mapped
// at every start, and the terminal game spent most of its start-up and
// memory on a window it never opened.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

// Every module exports this, and the game opens no module of another
// version: the two share types whose layout may have changed.
#define VALTAKOURA_MODULE_VERSION_SYMBOL "valtakoura_module_version"
#define VALTAKOURA_EXPORT_MODULE_VERSION \
  extern "C" __attribute__((visibility("default"))) const char* valtakoura_module_version() { return VALTAKOURA_VERSION; }

// The one folder a game looks in for its modules: an installed game in
// lib/valtakoura of its own prefix; any other binary of this build in the
// build's module folder, known when it was built (as a build tree's RPATH
// is), wherever the binary has been copied to.
std::string moduleDirectory(const std::string& executable);

// Why the file at path must not be opened as a module, to follow its name
// ("is damaged: it is empty"), or "" when it may be: it must be a regular
// file owned by root or by the player and not writable by others, and a
// shared object of this machine's word size and byte order whose loadable
// segments all lie inside the file. dlopen maps a file cut short past its
// end, and the first touch of a page that is not there ends the game with
// SIGBUS.
std::string moduleFileProblem(const std::string& path, uid_t player);

// The entry point of a module, as the game found it.
struct ModuleEntry {
  void* address = nullptr;  // null when it cannot be had
  bool built = true;        // false: this build makes no such module
  std::string problem;      // why not, for the player
};

// Opens NAME.so from moduleDirectory (once a run: a module stays loaded
// until the program ends, as its threads and SDL's may outlive any object
// of ours) and looks up its entry point.
ModuleEntry openModuleEntry(std::string_view name, const char* symbol);
// The same from the folder dir, opened anew and kept by nobody: for tests.
ModuleEntry openModuleEntryIn(const std::string& dir, std::string_view name, const char* symbol);

// The same for a caller that goes on without the module: the entry point
// as its type, or null. Then what the game did instead ("played without
// sound") is told with the reason, once, by moduleNotes at the end of the
// run; a module this build does not make is not missed.
template <typename Entry>
Entry moduleEntry(std::string_view name, const char* symbol, std::string_view instead);

// What the modules asked for in this run have left to tell, a line each,
// each told only once; none when every one opened.
std::vector<std::string> moduleNotes();

// --- implementation

void noteModuleProblem(std::string_view name, const ModuleEntry& entry, std::string_view instead);

template <typename Entry>
Entry moduleEntry(std::string_view name, const char* symbol, std::string_view instead) {
  const ModuleEntry entry = openModuleEntry(name, symbol);
  if (entry.address == nullptr) noteModuleProblem(name, entry, instead);
  return reinterpret_cast<Entry>(entry.address);
}
