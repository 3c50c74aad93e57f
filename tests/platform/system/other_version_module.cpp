// A pictures module as another version of the game built it: the game must
// refuse it before calling into it, so its entry point ends the program.
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) const char* valtakoura_module_version() { return "1.9.0"; }

extern "C" __attribute__((visibility("default"))) void* valtakoura_picture_encoder() { std::abort(); }
