// Reads the command line, builds the host and runs the game; the one place
// where the program's end becomes an exit status.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/terminal_host.h"
#include "shell/command_line.h"
#include "shell/game.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  const ParsedCommandLine parsed = parseCommandLine(std::vector<std::string>(argv, argv + argc));
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "valtakoura: %s\n\n%s", parsed.error.c_str(), usageText().c_str());
    return 2;
  }
  const CommandLine& options = parsed.options;
  if (options.help) {
    std::fputs(usageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("valtakoura %s\n", VALTAKOURA_VERSION);
    return 0;
  }
  return runInTerminal([&](Host& host) {
    Game game(host);
    return runProgram(game, options.tail);
  });
}
