// Shared fixture for screen tests: a game on the headless host with a
// fixed clock, and checks that print the whole screen when they fail.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/cp437.h"
#include "core/failure.h"
#include "core/game.h"
#include "platform/headless/headless_host.h"

class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() { initialiseGameState(game.state); }

  // The console's screen as it stands now.
  const Screen& screen() const { return game.console.screen(); }
  GameState& state() { return game.state; }
  Console& console() { return game.console; }

  // Runs a screen that must return once the script has been used.
  template <typename F>
  void run(F&& screenFunction) {
    try {
      screenFunction(game);
    } catch (const ScriptExhausted&) {
      FAIL() << "the screen still waited for a key:\n" << screenText(host.shown());
    }
  }

  // Runs until the script runs out (for screens that never return).
  template <typename F>
  void runUntilScriptEnds(F&& screenFunction) {
    try {
      screenFunction(game);
      FAIL() << "the screen returned";
    } catch (const ScriptExhausted&) {
    }
  }

  // Runs something that must end the program; returns the exit status.
  template <typename F>
  int runToEnd(F&& f) {
    try {
      f(game);
    } catch (const ProgramEnd& end) {
      return end.status;
    } catch (const ScriptExhausted&) {
      ADD_FAILURE() << "the program did not end:\n" << screenText(host.shown());
      return -1;
    }
    ADD_FAILURE() << "the program did not end";
    return -1;
  }

  // The text at a row from a column on, as UTF-8.
  std::string at(int row, int column, std::size_t length) const {
    return textAt(screen(), row, column, static_cast<int>(length));
  }
  std::string row(int r) const { return rowText(screen(), r); }
  std::string dump() const { return screenText(screen()); }

  ::testing::AssertionResult shows(int row, int column, std::string_view utf8) const {
    const std::size_t length = cp437::fromUtf8(utf8).size();
    const std::string actual = at(row, column, length);
    if (actual == utf8) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "row " << row << ", column " << column << ": expected \"" << utf8
                                         << "\", found \"" << actual << "\"\n"
                                         << dump();
  }
  int fg(int row, int column) const { return screen().at(row, column).attr.fg; }
  int bg(int row, int column) const { return screen().at(row, column).attr.bg; }

  HeadlessHost host{43200.0};
  Game game{host};
};
