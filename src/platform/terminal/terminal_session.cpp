#include "platform/terminal/terminal_session.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/terminal/terminal_signals.h"

namespace termsession {

namespace {

using termsignal::appendRestore;
using termsignal::catchStops;
using termsignal::fatalSignals;
using termsignal::g_continued;
using termsignal::g_cursesActive;
using termsignal::g_restore;
using termsignal::g_stopRequested;
using termsignal::g_wakePipe;
using termsignal::onFatalSignal;
using termsignal::onResizeSignal;

void appendCapability(const char* name) {
  if (const char* s = capability(name)) appendRestore(s);
}

class NoTerminal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace

const char* capability(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  return s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

std::string terminalProblem() {
  if (!isatty(STDIN_FILENO)) return "standard input is not a terminal; run the game in a terminal window";
  if (!isatty(STDOUT_FILENO)) return "standard output is not a terminal; run the game in a terminal window";
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') return "TERM is not set; cannot tell what the terminal can do";
  // With an error pointer setupterm reports instead of exiting.
  int err = 0;
  if (setupterm(term, STDOUT_FILENO, &err) != OK) {
    return std::string("the terminal type \"") + term + "\" is unknown to terminfo";
  }
  // A dumb terminal or a printing one: every screen would come out as a
  // stream of text.
  const bool canPlace = capability("cup") != nullptr;
  del_curterm(cur_term);
  if (!canPlace)
    return std::string("the terminal type \"") + term + "\" cannot move the cursor; run the game in a terminal window that can";
  return "";
}

TerminalSession::TerminalSession() {
  try {
    setUp();
  } catch (...) {
    undoAll();
    throw;
  }
}

TerminalSession::~TerminalSession() { undoAll(); }

void TerminalSession::setUp() {
  const char* old = std::setlocale(LC_CTYPE, nullptr);
  std::string oldLocale = old ? old : "C";
  // Only the character type: numbers and messages keep the C rules.
  std::setlocale(LC_CTYPE, "");
  // Without LANG the glyphs could not be shown at all; terminals today
  // speak UTF-8, so assume it rather than show garbage.
  if (std::strcmp(nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  undo_.push_back([oldLocale] { std::setlocale(LC_CTYPE, oldLocale.c_str()); });

  g_restore.haveTermios = tcgetattr(STDIN_FILENO, &g_restore.saved) == 0;

  // Our handlers go in first: curses installs its own only where the
  // default action is still in place. Its Ctrl-Z handler works inside
  // the signal and leaves the keypad off after the resume, so stops are
  // ours.
  for (int sig : fatalSignals()) {
    struct sigaction before {};
    // A signal ignored when the game started (nohup, a background job)
    // stays ignored, and one a library handles stays its own.
    if (sigaction(sig, nullptr, &before) != 0 || before.sa_handler != SIG_DFL ||
        (before.sa_flags & SA_SIGINFO) != 0)
      continue;
    struct sigaction act {};
    act.sa_handler = onFatalSignal;
    sigemptyset(&act.sa_mask);
    if (sigaction(sig, &act, nullptr) != 0) continue;
    undo_.push_back([sig, before] { sigaction(sig, &before, nullptr); });
  }
  {
    struct sigaction act {};
    struct sigaction before {};
    act.sa_handler = SIG_IGN;
    sigemptyset(&act.sa_mask);
    sigaction(SIGXFSZ, &act, &before);
    undo_.push_back([before] { sigaction(SIGXFSZ, &before, nullptr); });
  }
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT, SIGWINCH}) {
    struct sigaction before {};
    sigaction(sig, nullptr, &before);
    undo_.push_back([sig, before] { sigaction(sig, &before, nullptr); });
  }
  g_stopRequested = 0;
  g_continued = 0;
  catchStops();
  // Window changes are ours too: the host reads the keys itself, so
  // curses' KEY_RESIZE would never be seen.
  if (pipe2(g_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("no pipe to wake the wait for keys");
  undo_.push_back([] {
    close(g_wakePipe[0]);
    close(g_wakePipe[1]);
    g_wakePipe[0] = g_wakePipe[1] = -1;
  });
  {
    struct sigaction act {};
    act.sa_handler = onResizeSignal;
    sigemptyset(&act.sa_mask);
    act.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &act, nullptr);
  }

  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) throw NoTerminal("the terminal could not be set up for full-screen use");
  set_term(screen);
  undo_.push_back([screen] {
    endwin();
    delscreen(screen);
  });

  g_restore.length = 0;
  for (const char* cap : {"sgr0", "cnorm", "rmkx", "rmcup"}) appendCapability(cap);
  g_cursesActive = 1;
  undo_.push_back([] { g_cursesActive = 0; });

  cbreak();  // Ctrl-C and Ctrl-Z keep their meaning
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  // Application cursor keys and keypad; the decoder reads both modes.
  keypad(stdscr, TRUE);
  // Keys are read by the host, never by curses: an update must not stop
  // half-way to peek at them.
  typeahead(-1);
  curs_set(0);
  if (has_colors()) start_color();
  noFlowControl();
}

// Output flow control off while the game runs, as full-screen programs
// have it: with it on (cbreak leaves it so), a Ctrl-S typed or pasted stops
// every screen, and even a fatal signal's restoring, until a Ctrl-Q. Curses
// keeps these modes as the game's own, to put back after a stop; leaving
// full-screen mode, a stop included, puts the shell's back, and a fatal
// signal the ones saved before.
void TerminalSession::noFlowControl() {
  termios modes{};
  if (tcgetattr(STDIN_FILENO, &modes) != 0) return;
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
  if (tcsetattr(STDIN_FILENO, TCSANOW, &modes) == 0) def_prog_mode();
}

void TerminalSession::undoAll() {
  while (!undo_.empty()) {
    auto step = std::move(undo_.back());
    undo_.pop_back();
    step();
  }
}

}  // namespace termsession
