/*
 * Starts the program and turns its end into an exit status: runProgram stores the cleaned argument
 * text, startUp prepares the state, shows two pictures unless told not to and enters the title
 * loop, and the exceptions that end the run come back to runProgram.
 */
#include "title/startup.h"

#include <string>

#include "core/failure.h"
#include "core/game.h"
#include "extras/leaving.h"
#include "extras/picture_viewer.h"
#include "title/main_menu.h"

std::string normaliseArgument(std::string_view tail) {
  std::size_t i = 0;
  while (i < tail.size() && tail[i] == ' ') ++i;
  std::string text(tail.substr(i));
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

namespace {

[[noreturn]] void startUp(Game& game) {
  GameState& s = game.state;
  game.console.resetScreen();
  initialiseGameState(s);
  s.mainMenuChoice = 1;
  s.pictureFade = 0;
  // The argument was put in capitals, so nofoto matches too, but a trailing blank would prevent
  // it. initialiseGameState runs before this test and must leave commandLine alone.
  if (s.commandLine != "NOFOTO") {
    s.pictureFile = "aloku2.pcx";
    showPicture(game);
    s.pictureFade = 1;
    s.pictureFile = "aloku.pcx";
    showPicture(game);
  }
  titleLoop(game);
}

}  // namespace

int runProgram(Game& game, std::string_view argumentTail) {
  game.state.commandLine = normaliseArgument(argumentTail);
  // errorTrap runs inside the outer try, so a ProgramEnd thrown from it is caught as well; a
  // handler placed beside its own would not see it.
  try {
    try {
      startUp(game);
    } catch (const RuntimeFailure&) {
      errorTrap(game);
    }
  } catch (const ProgramEnd& end) {
    return end.status;
  }
}
