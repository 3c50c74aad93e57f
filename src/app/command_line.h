// The program's command line: the options, and the argument tail that the
// game has always read (NOFOTO). Options are a table, so --help lists
// exactly what is there.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct CommandLine {
  // The words that are not options, joined by blanks.
  std::string tail;
  bool help = false;
  bool version = false;
  // Recording and replaying a game.
  std::string record;  // file to write, "" for none
  std::string replay;  // file to play back, "" for none
  std::string speed;   // as typed: a number or "max"
  bool headless = false;
  bool dump = false;
  // The speed as a factor of the recorded pace; 0 waits not at all.
  double replaySpeed = 1;
  // --lang: "" when not given.
  std::string language;
  // Which host shows the game; neither: the terminal when there is one,
  // else the window when there is a display.
  bool window = false;
  bool terminal = false;
  // The window's image stretched to 4:3.
  bool aspect = false;
};

struct ParsedCommandLine {
  CommandLine options;
  // What is wrong with the line, or "" when nothing is.
  std::string error;
};

// argv[0] is the program's name and is skipped.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& argv);

// What follows a wrong command line's one line, as GNU tools say it.
inline constexpr const char* kTryHelp = "Try 'valtakoura --help' for more information.";

// What is wrong with the game's environment variables, or "" when nothing
// is: a value the game cannot use is refused, never quietly ignored.
// `variable` reads one (nullptr when unset), as getenv does.
std::string environmentProblem(const std::function<const char*(const char*)>& variable);

// What is wrong with a variable the game shares with other programs
// (ESCDELAY), or "": said once, and the game starts with its default.
std::string environmentWarning(const std::function<const char*(const char*)>& variable);

enum class HostChoice { Terminal, Window };
// Where the game is shown: as the options say; else in the terminal when
// standard input is one, in the window when there is a display (DISPLAY or
// WAYLAND_DISPLAY) to open it on, and otherwise in the terminal, which
// then says why it cannot.
HostChoice chooseHost(const CommandLine& options, bool stdinIsTerminal, bool haveDisplay);

// The --help text: synopsis, every option, the languages found and every
// environment variable.
std::string usageText();

// The language the desktop asks for, read as gettext programs read it:
// the locale is the first of LC_ALL, LC_MESSAGES and LANG that is set; in
// the C or POSIX locale (or none) Finnish; else the first language of the
// LANGUAGE list (colon-separated), or of the locale where LANGUAGE is
// unset, that is one of `available`; Finnish where none is. A name is
// taken as it stands (en_GB) and by its language (en).
std::string desktopLanguage(const std::function<const char*(const char*)>& variable,
                            const std::vector<std::string>& available);

// The language to play in: the option, else VALTAKOURA_LANG, else the
// desktop's (in the browser the page chooses, through VALTAKOURA_LANG).
// `variable` reads the environment, as getenv does.
std::string chosenLanguage(const CommandLine& options, const std::function<const char*(const char*)>& variable,
                           const std::vector<std::string>& available);
