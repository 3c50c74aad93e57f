/*
 * Turns the argument words into a CommandLine, then settles what start-up asks next: whether the
 * environment is usable, which host shows the game and which language it speaks. parseCommandLine
 * looks each option up in kOptions, writes its value through the member pointer stored there, and
 * leaves the rules about combinations to checkReplayOptions and a few tests after it. Problems
 * come back as text, empty for none, and it is the caller that prints them and picks the exit
 * status. usageText lists the options from that same table. Nothing here keeps state between
 * calls.
 */
#include "app/command_line.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>
#include <variant>

#include "core/decimal.h"
#include "core/paths.h"
#include "core/save_file.h"
#include "core/translation.h"
#include "platform/system/clock.h"
#ifndef __EMSCRIPTEN__
#include "platform/terminal/terminal_input.h"
#include "platform/terminal/terminal_pictures.h"
#endif

namespace {

// The member type in field must agree with valueName: parseCommandLine takes the bool member when
// valueName is empty and the string member otherwise, and std::get throws std::bad_variant_access
// for a row that mixes them.
struct OptionSpec {
  std::string_view name;       // "--help"
  std::string_view shortName;  // "-h", or "" when there is none
  std::string_view valueName;  // "" for a switch, else what its value is
  std::variant<bool CommandLine::*, std::string CommandLine::*> field;
  std::string_view help;
};

// name, short name, value, field, help
const OptionSpec kOptions[] = {
    {"--help", "-h", "", &CommandLine::help, "show this text"},
    {"--version", "", "", &CommandLine::version, "show the version"},
    {"--record", "", "FILE", &CommandLine::record, "play as usual and write the game to FILE as it goes"},
    {"--replay", "", "FILE", &CommandLine::replay, "play a recorded game back; at its end the game is yours"},
    {"--speed", "", "N|max", &CommandLine::speed, "replay N times the recorded pace, or without waiting"},
    {"--headless", "", "", &CommandLine::headless, "replay without a terminal, as fast as it goes"},
    {"--dump", "", "", &CommandLine::dump, "after a headless replay, print the last screen and the save"},
    {"--lang", "", "LANG", &CommandLine::language, "play in this language (see below)"},
    {"--window", "", "", &CommandLine::window, "play in a window of its own; F11 switches to full screen"},
    {"--terminal", "", "", &CommandLine::terminal, "play in this terminal even where a window could open"},
    {"--aspect", "", "", &CommandLine::aspect, "stretch the window's picture to 4:3, as old monitors did"},
};

// What is wrong with the combination of options, or "".
std::string checkReplayOptions(CommandLine& cl) {
  if (!cl.speed.empty()) {
    if (cl.replay.empty()) return "--speed needs --replay";
    if (cl.speed == "max") {
      // 0 means no waiting. A typed "0" is refused below, so the value comes only from max or from
      // --headless.
      cl.replaySpeed = 0;
    } else {
      double v = 0;
      const char* end = cl.speed.data() + cl.speed.size();
      const auto res = decimalFromChars(cl.speed.data(), end, v);
      // The number must reach the end of the text, so "2x" is refused. isfinite is needed beside v
      // <= 0, because that comparison is false for a NaN and for plus infinity.
      if (res.ec != std::errc() || res.ptr != end || !std::isfinite(v) || v <= 0)
        return "--speed takes a number above 0 or max, not " + cl.speed;
      cl.replaySpeed = v;
    }
  }
  // A recorder over a replay would take its own clock readings out of the
  // recording, which throws the replay out of step before its first key.
  if (!cl.record.empty() && !cl.replay.empty()) return "--record does not go with --replay";
  if (cl.headless && cl.replay.empty()) return "--headless needs --replay";
  // --headless was just found to have its --replay, so --dump needs no test of its own for that.
  if (cl.dump && !cl.headless) return "--dump needs --headless";
  // The recording names the argument the game was started with.
  if (!cl.replay.empty() && !cl.tail.empty()) return "a replay takes its argument from the recording, not " + cl.tail;
  // Comes last to override --speed: with "--headless --speed 5" the 5 is checked, then replaced.
  if (cl.headless) cl.replaySpeed = 0;
  return "";
}

struct EnvironmentSpec {
  std::string_view name;
  std::string_view help;
};

// These names are only printed. One row even holds four of them, and the functions below spell out
// the variables they read, so a new variable needs a row here and its lookup there.
const EnvironmentSpec kEnvironment[] = {
    {"VALTAKOURA_CLOCK", "SECONDS since midnight: fixes the time of day the dice are seeded from"},
    {"VALTAKOURA_DATA_DIR", "DIRECTORY to read the start-up pictures from instead of the installed one"},
    {"VALTAKOURA_LANG", "LANG: the language when --lang is not given"},
    {"LANGUAGE, LC_ALL, LC_MESSAGES, LANG", "the desktop's language, where neither --lang nor VALTAKOURA_LANG chooses one"},
    {"VALTAKOURA_SAVE_DIR", "DIRECTORY to keep save1.tlk in (made on the first save)"},
    {"XDG_DATA_HOME", "where an installed game keeps its valtakoura/ directory (~/.local/share)"},
    {"VALTAKOURA_PICTURES", "sixel, kitty, iterm, symbols or none: how the terminal shows the pictures"},
    {"ESCDELAY", "MILLISECONDS to wait for the rest of a key after Esc (200 when unset or no number)"},
};

// Matches whole words only: no abbreviations, and "-hx" finds nothing. The result points into the
// static table and stays valid.
const OptionSpec* findOption(std::string_view word) {
  for (const OptionSpec& o : kOptions)
    if (word == o.name || (!o.shortName.empty() && word == o.shortName)) return &o;
  return nullptr;
}

}  // namespace

// Reads from left to right and stops at the first bad word, which leaves the options half filled:
// look at error before using them. A switch may be repeated, and of two values for one option the
// later wins.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& argv) {
  ParsedCommandLine parsed;
  CommandLine& cl = parsed.options;
  bool optionsEnded = false;
  for (std::size_t i = 1; i < argv.size(); ++i) {
    const std::string& word = argv[i];
    // The empty test must stand before word[0] is looked at. A lone "-" is no tail word: it goes
    // on to the lookup and is refused as unknown.
    if (optionsEnded || word.empty() || word[0] != '-') {
      if (!cl.tail.empty()) cl.tail += ' ';
      cl.tail += word;
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    // --name=value as well as --name value.
    const std::size_t eq = word.rfind("--", 0) == 0 ? word.find('=') : std::string::npos;
    // For "--speed=2" eq is 7, which gives the name "--speed" and later the value "2". Without a
    // '=' eq is npos and substr takes the whole word. A single-dash word is never split, so "-h=1"
    // is unknown.
    const std::string name = word.substr(0, eq);
    const OptionSpec* spec = findOption(name);
    if (spec == nullptr) {
      parsed.error = "unknown option " + name;
      return parsed;
    }
    if (spec->valueName.empty()) {
      // Any '=' is refused on a switch, even "--dump=" with nothing after it.
      if (eq != std::string::npos) {
        parsed.error = "option " + name + " takes no value";
        return parsed;
      }
      cl.*std::get<bool CommandLine::*>(spec->field) = true;
      continue;
    }
    std::string value;
    if (eq != std::string::npos) {
      value = word.substr(eq + 1);
    } else if (i + 1 < argv.size()) {
      // The next word is taken whatever it looks like, so "--record --dump" records to a file
      // named "--dump". Advancing i keeps the loop from reading the value again as a word of its
      // own.
      value = argv[++i];
    }
    // An empty value would read as the option not given at all.
    if (value.empty()) {
      parsed.error = "option " + name + " needs a value (" + std::string(spec->valueName) + ")";
      return parsed;
    }
    cl.*std::get<std::string CommandLine::*>(spec->field) = value;
  }
  // Combinations are judged once all words are read, so the options may come in any order. The
  // later tests run only while error is empty, which keeps the first problem found.
  parsed.error = checkReplayOptions(cl);
  if (parsed.error.empty() && cl.window && cl.terminal) parsed.error = "--window and --terminal exclude each other";
  if (parsed.error.empty() && cl.headless && (cl.window || cl.terminal)) parsed.error = "--headless shows nothing, in no window or terminal";
  return parsed;
}

namespace {

// Where a save directory that is a link, or lies below one, leads nowhere:
// making it would fail with "File exists".
bool leadsToMissingDirectory(const std::string& dir) {
  // Climbs towards the root until lstat finds something. lstat looks at a link itself and not at
  // its target, so a link to nothing ends the climb. For /a/l/new, where l is such a link, the
  // first lstat fails, the second finds /a/l, and the result is true.
  for (std::string p = dir; !p.empty(); p = paths::parent(p)) {
    struct stat link {};
    if (::lstat(p.c_str(), &link) != 0) {
      // A path that is its own parent is the top; without this stop the loop would never end.
      if (p == paths::parent(p)) break;
      continue;
    }
    // The nearest part that is there: a link to nothing, or anything else.
    return S_ISLNK(link.st_mode) && !paths::exists(p);
  }
  return false;
}

}  // namespace

// The checks run in a fixed order and the first problem found is the one returned.
std::string environmentProblem(const std::function<const char*(const char*)>& variable) {
  // A std::string must not be built from a null pointer, so an unset variable becomes "" here.
  const auto value = [&](const char* name) -> std::string {
    const char* v = variable(name);
    return v != nullptr ? v : "";
  };
  // Empty is unset, as for every variable of the game.
  if (const std::string clock = value("VALTAKOURA_CLOCK"); !clock.empty() && !parseTimeOfDay(clock))
    return "VALTAKOURA_CLOCK takes seconds since midnight (0 to 86399.99), not '" + clock + "'";
#ifndef __EMSCRIPTEN__
  // The browser draws its pictures on the canvas: it has no terminal's ways to choose from.
  termpic::Mode mode;
  // Only the verdict counts here; mode is there because parseModeName needs somewhere to put its
  // result.
  if (const std::string pictures = value("VALTAKOURA_PICTURES"); !pictures.empty() && !termpic::parseModeName(pictures, mode))
    return "VALTAKOURA_PICTURES takes sixel, kitty, iterm, symbols or none, not '" + pictures + "'";
#endif
  // Read for every picture and catalogue: a missing one would show as a
  // picture or a language that is not there.
  if (const std::string dir = value("VALTAKOURA_DATA_DIR"); !dir.empty()) {
    if (!paths::exists(dir)) return "VALTAKOURA_DATA_DIR names a missing directory: " + dir;
    if (!paths::isDirectory(dir)) return "VALTAKOURA_DATA_DIR names a file, not a directory: " + dir;
  }
  // Unlike the data directory, this one may be missing. Only a dead link on the way or something
  // other than a directory in its place is refused.
  if (const std::string dir = value("VALTAKOURA_SAVE_DIR"); !dir.empty()) {
    // The next test alone would let a dead link pass, since paths::exists is false for it.
    if (leadsToMissingDirectory(dir)) return "VALTAKOURA_SAVE_DIR points to a missing directory: " + dir;
    if (paths::exists(dir) && !paths::isDirectory(dir)) return "VALTAKOURA_SAVE_DIR names a file, not a directory: " + dir;
  }
  return "";
}

std::string environmentWarning(const std::function<const char*(const char*)>& variable) {
#ifndef __EMSCRIPTEN__
  // delay is null when the variable is unset and is handed on like that. The message builds a
  // string from it, so escapeDelayUsable has to accept null.
  if (const char* delay = variable("ESCDELAY"); !terminput::escapeDelayUsable(delay))
    return "ESCDELAY takes milliseconds (0 to 60000), not '" + std::string(delay) + "': waiting " +
           std::to_string(terminput::kDefaultEscapeDelayMs);
#else
  (void)variable;
#endif
  return "";
}

HostChoice chooseHost(const CommandLine& options, bool stdinIsTerminal, bool haveDisplay) {
  // An option beats what was detected, and the parser has already refused both at once. With
  // neither, a terminal on standard input wins even where a display is available.
  if (options.window) return HostChoice::Window;
  if (options.terminal || stdinIsTerminal) return HostChoice::Terminal;
  // Started from a desktop launcher or a file manager: no terminal to
  // refuse, but a display to open the window on.
  return haveDisplay ? HostChoice::Window : HostChoice::Terminal;
}

std::string usageText() {
  // The path may come from the environment: its control characters are
  // shown, not sent to the terminal.
  const std::string path = saveFilePath();
  // A bare file name gets "./" in front, so that it reads as a path in the current directory.
  std::string here = path.find('/') == std::string::npos ? "./" : "";
  for (const char c : path) {
    // Where char is signed, the bytes of a UTF-8 letter are negative and would be taken for
    // control characters without this cast.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b != 0x7f) {
      here += c;
    } else {
      constexpr char kHex[] = "0123456789abcdef";
      // High half first, then the low one: byte 0x1b gives 1 and 11, shown as \x1b.
      here += {'\\', 'x', kHex[b >> 4], kHex[b & 15]};
    }
  }
  std::string text =
      "Usage: valtakoura [OPTION]... [NOFOTO]\n"
      "Rule Finland from 2003, one week at a time, on an 80 x 25 text screen.\n"
      "\n"
      "  NOFOTO               skip the two start-up pictures\n";
  for (const OptionSpec& o : kOptions) {
    std::string left = "  ";
    if (!o.shortName.empty()) left += std::string(o.shortName) + ", ";
    left += o.name;
    if (!o.valueName.empty()) left += " " + std::string(o.valueName);
    // Lines the help texts up after 23 columns: "  --record FILE" has 15 characters and gets 8
    // blanks. A left part of 23 or more still gets one blank.
    if (left.size() < 23) left.append(23 - left.size(), ' ');
    else left += ' ';
    text += left + std::string(o.help) + "\n";
  }
  text += "\nLanguages:";
  for (const std::string& code : availableLanguages()) text += " " + code;
  text += "\n";
  text +=
      "Without --lang or VALTAKOURA_LANG the game speaks the desktop's language\n"
      "(LANGUAGE, LC_ALL, LC_MESSAGES, LANG) where it has it, else Finnish.\n";
  text +=
      "\n"
      "The game is saved to save1.tlk: an installed game keeps it in\n"
      "$XDG_DATA_HOME/valtakoura (~/.local/share/valtakoura) however it is started,\n"
      "one run from its build tree in the current directory; VALTAKOURA_SAVE_DIR\n"
      "names a directory for either. Here the save is\n"
      "  " + here + "\n"
      "A recording is a text file; attach it to a bug report and the bug can be\n"
      "seen again: valtakoura --replay FILE --headless --dump\n"
      "\n"
      "Environment:\n";
  for (const EnvironmentSpec& e : kEnvironment) text += "  " + std::string(e.name) + "\n      " + std::string(e.help) + "\n";
  return text;
}

std::string desktopLanguage(const std::function<const char*(const char*)>& variable,
                            const std::vector<std::string>& available) {
  // The views point into the environment's own strings and are copied only on return, so the
  // environment must not change during the call.
  const auto value = [&](const char* name) -> std::string_view {
    const char* v = variable(name);
    return v != nullptr ? v : "";
  };
  std::string_view locale;
  // An empty variable is passed over like an unset one. If all three are, locale stays empty and
  // the test below answers Finnish.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (locale = value(name); !locale.empty()) break;
  // The C locale's messages are the program's own, whatever LANGUAGE says
  // (C.UTF-8 too, as glibc has it).
  const std::string_view base = locale.substr(0, locale.find_first_of(".@"));
  if (base.empty() || base == "C" || base == "POSIX") return "fi";
  const auto have = [&](std::string_view code) {
    return std::find(available.begin(), available.end(), code) != available.end();
  };
  std::string_view list = value("LANGUAGE");
  if (list.empty()) list = locale;
  // With LANGUAGE "sv_FI:en" and no Swedish available, the first round tries sv_FI and sv, the
  // second finds en.
  while (!list.empty()) {
    const std::string_view entry = list.substr(0, list.find(':'));
    // Drops the entry and its colon. The last entry has no colon, and without the min
    // remove_prefix would go past the end, which is undefined.
    list.remove_prefix(std::min(list.size(), entry.size() + 1));
    const std::string_view territory = entry.substr(0, entry.find_first_of(".@"));
    const std::string_view language = territory.substr(0, territory.find('_'));
    // The fuller name goes first, so en_GB is preferred to en where both are available. An empty
    // entry, as between two colons, yields two empty codes and is skipped.
    for (const std::string_view code : {territory, language})
      if (!code.empty() && have(code)) return std::string(code);
  }
  return "fi";
}

std::string chosenLanguage(const CommandLine& options, const std::function<const char*(const char*)>& variable,
                           const std::vector<std::string>& available) {
  // Returned as typed, like VALTAKOURA_LANG below, without a look at available: main finds out
  // whether it exists when it loads the language.
  if (!options.language.empty()) return options.language;
  if (const char* chosen = variable("VALTAKOURA_LANG"); chosen != nullptr && *chosen != '\0') return chosen;
#ifdef __EMSCRIPTEN__
  (void)available;
  return "fi";
#else
  return desktopLanguage(variable, available);
#endif
}
