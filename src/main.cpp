// Reads the argument, builds the terminal host and runs the game; the one
// place where the program's end becomes an exit status.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/terminal_host.h"
#include "shell/game.h"
#include "shell/startup.h"

namespace {

constexpr const char* kUsage =
    "Usage: valtakoura [NOFOTO]\n"
    "Rule Finland from 2003, one week at a time, in an 80 x 25 text screen.\n"
    "  NOFOTO     skip the two start-up pictures\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "The game is saved to save1.tlk in the current directory.\n"
    "VALTAKOURA_CLOCK=SECONDS fixes the time of day the dice are seeded from.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("valtakoura %s\n", VALTAKOURA_VERSION);
    return 0;
  }
  // The command-line tail as one text, the way the game has always read it.
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return runInTerminal([&](Host& host) {
    Game game(host);
    return runProgram(game, tail);
  });
}
