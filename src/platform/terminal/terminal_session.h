// The terminal made ready for full-screen play, and every change made to it
// and to the process undone when the game is over.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace termsession {

// A string capability of the current terminal's entry; nullptr where it
// has none.
const char* capability(const char* name);

// Why this process cannot run full-screen, or "" when it can.
std::string terminalProblem();

// Every change made to the terminal and the process, undone in reverse
// order when the session ends, whichever way that happens.
class TerminalSession {
 public:
  TerminalSession();
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

 private:
  void setUp();
  void noFlowControl();
  void undoAll();

  std::vector<std::function<void()>> undo_;
};

}  // namespace termsession
