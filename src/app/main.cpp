// Reads the command line, builds the host and runs the game; the one place
// where the program's end becomes an exit status.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "core/cp437.h"
#include "core/failure.h"
#include "core/game.h"
#include "core/regular_file.h"
#include "core/save_file.h"
#include "core/translation.h"
#include "platform/replay/recorder.h"
#include "platform/replay/recording.h"
#include "platform/replay/replay_host.h"
#ifdef VALTAKOURA_WEB
#include "platform/web/web_host.h"
#else
#include "platform/headless/headless_host.h"
#include "platform/system/modules.h"
#include "platform/terminal/terminal_host.h"
#include "platform/window/window_host.h"
#endif
#include "title/startup.h"

namespace {

// A line for the player on stderr, after the program's name. Not fprintf:
// the browser's build would carry all of printf, its floating point too,
// for these few lines.
void tell(const std::string& line) { std::fputs(("valtakoura: " + line + "\n").c_str(), stderr); }

#ifndef VALTAKOURA_WEB
bool haveDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// The window's module, opened only now that a window is wanted; null when
// it cannot be, with the reason for the player: to be told at once where
// the window was asked for, else at the end.
RunInWindowEntry openWindow(bool askedFor, std::string& problem) {
  const ModuleEntry entry = openModuleEntry("window", VALTAKOURA_RUN_IN_WINDOW_SYMBOL);
  if (entry.address == nullptr && !askedFor) noteModuleProblem("window", entry, "the game turned to the terminal instead");
  if (entry.address == nullptr)
    problem = entry.built ? "cannot open the window: " + entry.problem : "this build has no window (it was made without SDL2)";
  return reinterpret_cast<RunInWindowEntry>(entry.address);
}
#endif

// What the options ask of a run besides the game itself.
struct Session {
  const CommandLine& options;
  std::string arguments;                      // the tail the game reads
  std::string language;                       // the texts' language
  std::optional<recording::Recording> replay; // read before anything is shown
  std::unique_ptr<RecordingFile> record;
  // Where the replay left the recording, told once the host has given the
  // terminal back: written while the game is shown, it would be drawn over.
  std::string outOfStep;
};

// The recording to replay; a damaged one is refused before anything is
// shown. False when it cannot be used.
bool loadReplay(Session& s) {
  const std::string& file = s.options.replay;
  // A recording takes a few kilobytes a week of play; past this it is no
  // recording and would be read until memory ran out. A FIFO or a device
  // is refused at once, as the save is.
  constexpr std::size_t kLargest = std::size_t{64} << 20;
  std::string text;
  try {
    text = readRegularFile(file, kLargest);
  } catch (const RuntimeFailure& failure) {
    // As the system says it where it spoke ("No such file or directory").
    std::string why = failure.reason().empty() ? failure.description() : failure.reason();
    if (failure.systemError() != 0) why = std::strerror(failure.systemError());
    if (why == "file too large") why = "longer than any recording (64 MiB)";
    tell("cannot read " + file + ": " + why);
    return false;
  }
  recording::Parsed parsed = recording::parse(text);
  if (parsed.error) {
    tell(file + ":" + std::to_string(parsed.error->line) + ": " + parsed.error->message);
    return false;
  }
  if (parsed.recording.gameVersion != VALTAKOURA_VERSION)
    tell("warning: " + file + " was recorded by version " + parsed.recording.gameVersion +
         ", this is " VALTAKOURA_VERSION "; it may not replay the same");
  // The screens' texts and letter keys depend on the language: a replay
  // in another one would go astray.
  if (!s.options.language.empty() && s.options.language != parsed.recording.language)
    tell("warning: " + file + " replays in the language it was recorded in (" + parsed.recording.language +
         "), not " + s.options.language);
  s.arguments = parsed.recording.arguments;
  s.language = parsed.recording.language;
  s.replay = std::move(parsed.recording);
  return true;
}

bool openRecord(Session& s) {
  const std::string& file = s.options.record;
  std::string why;
  s.record = RecordingFile::create(file, why);
  if (!s.record) {
    tell("cannot write " + printable(file) + ": " + why);
    return false;
  }
  return true;
}

// Runs the game shown on a host, through the player of a recording and the
// recorder as asked; `after` sees the game as it ended.
int runGame(Host& display, Session& s, bool watched, const std::function<void(const Game&)>& after = {}) {
  Host* host = &display;
  // The save the game starts with, as a recording keeps it: the one the
  // replayed recording carries; for a recording from before they carried
  // it, and for a recorded game, the one here (only read).
  const bool carried = s.replay && s.replay->save;
  recording::StartSave found;
  if (carried)
    found = *s.replay->save;
  else if (s.replay || s.record)
    found = recording::startSaveOf(playerSaveFile());
  std::optional<ReplayHost> replay;
  std::optional<ReplaySaves> replaySaves;
  if (s.replay) {
    replay.emplace(display, *s.replay,
                   ReplayOptions{.speed = s.options.replaySpeed, .watchKeys = watched, .handOver = watched});
    replaySaves.emplace(*replay, found);
    host = &*replay;
  }
  std::optional<Recorder> recorder;
  if (s.record) {
    recorder.emplace(*host, *s.record, s.language, s.arguments, found);
    host = &*recorder;
  }
  Game game(*host);
  int status = 0;
  try {
    status = runProgram(game, s.arguments);
    if (replay) replay->gameEnded();
  } catch (const ReplayEnded&) {
    // The recording is over and nobody takes the game on.
  }
  if (replay && replay->outOfStepLine() != 0) {
    s.outOfStep = "valtakoura: " + s.options.replay + ":" + std::to_string(replay->outOfStepLine()) +
                  ": the replay went out of step: " + replay->outOfStepReason() + "\n";
    // Most often the save the recorded game loaded, or did not find, is
    // not the one here.
    if (!carried) s.outOfStep += "valtakoura: (is the save1.tlk here the one the game was recorded with?)\n";
    if (!watched) status = 1;
  }
  if (after) after(game);
  return status;
}

#ifndef VALTAKOURA_WEB
// The last screen as 25 lines of text, then the save file's lines.
void dump(const HeadlessHost& display, const Game& game) {
  const std::string out = screenText(display.shown()) + saveFileLines(game.state);
  std::fwrite(out.data(), 1, out.size(), stdout);
}
#endif

// The status, after what is left to tell about the replay, the modules the
// game did without, and the recording: one that could not be written whole
// is a failure.
int finish(const Session& s, int status) {
  std::fputs(s.outOfStep.c_str(), stderr);
#ifndef VALTAKOURA_WEB
  for (const std::string& note : moduleNotes()) tell(printable(note));
#endif
  if (const std::string problem = s.record ? s.record->problem() : ""; !problem.empty()) {
    tell(printable(problem));
    if (status == 0) status = 1;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const ParsedCommandLine parsed = parseCommandLine(std::vector<std::string>(argv, argv + argc));
  if (!parsed.error.empty()) {
    tell(printable(parsed.error) + "\n" + kTryHelp);
    return 2;
  }
  const CommandLine& options = parsed.options;
  if (options.help) {
    std::fputs(usageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs("valtakoura " VALTAKOURA_VERSION "\n", stdout);
    return 0;
  }
  if (const std::string problem = environmentProblem(std::getenv); !problem.empty()) {
    tell(printable(problem));
    return 2;
  }
  if (const std::string warning = environmentWarning(std::getenv); !warning.empty())
    tell("warning: " + printable(warning));
  Session session{options, options.tail, chosenLanguage(options, std::getenv, availableLanguages()), std::nullopt,
                  nullptr, ""};
  if (!options.replay.empty() && !loadReplay(session)) return 2;
  Catalogue catalogue;
  std::string problem;
  if (!loadLanguage(session.language, catalogue, problem)) {
    std::string known;
    for (const std::string& code : availableLanguages()) known += " " + code;
    tell(printable(problem) + " (languages:" + known + ")");
    // A wrong --lang is a wrong command line.
    if (!options.language.empty() && options.replay.empty()) std::fputs((std::string(kTryHelp) + "\n").c_str(), stderr);
    return 2;
  }
  useCatalogue(std::move(catalogue));
  if (!options.record.empty() && !openRecord(session)) return 2;

#ifdef VALTAKOURA_WEB
  // The page shows every game, a replay --headless asks for at full speed
  // too: a game without a screen is for the command line, and its host
  // would cost the download 2.5 KiB.
  return finish(session,
                runInBrowser(session.language, [&](Host& host) { return runGame(host, session, true, gameEnded); }));
#else
  if (options.headless) {
    HeadlessHost display;
    return finish(session, runGame(display, session, false, [&](const Game& game) {
      if (options.dump) dump(display, game);
    }));
  }
  const auto play = [&](Host& host) { return runGame(host, session, true); };
  if (chooseHost(options, isatty(STDIN_FILENO) != 0, haveDisplay()) == HostChoice::Window) {
    std::string problem;
    if (const RunInWindowEntry runWindow = openWindow(options.window, problem)) {
      WindowOptions window;
      window.aspect = options.aspect;
      return finish(session, runWindow(play, window));
    }
    // Started from a launcher the terminal is the next best; asked for
    // by name, the window's absence is told.
    if (options.window) {
      tell(printable(problem) + "; play in a terminal.");
      return 1;
    }
  }
  return finish(session, runInTerminal(play));
#endif
}
