#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CommandLine, OptionsAndTail) {
  struct Case {
    std::vector<std::string> args;
    std::string tail;
    bool help;
    bool version;
    std::string error;
  };
  const Case cases[] = {
      {{}, "", false, false, ""},
      {{"NOFOTO"}, "NOFOTO", false, false, ""},
      // The tail is every word that is no option, as the game always read it.
      {{"nofoto", "x"}, "nofoto x", false, false, ""},
      {{"-h"}, "", true, false, ""},
      {{"--help", "NOFOTO"}, "NOFOTO", true, false, ""},
      {{"NOFOTO", "--version"}, "NOFOTO", false, true, ""},
      {{"--", "-h"}, "-h", false, false, ""},
      {{"--nope"}, "", false, false, "unknown option --nope"},
      {{"--nofoto"}, "", false, false, "unknown option --nofoto"},
      {{"-"}, "", false, false, "unknown option -"},
      {{"--help=yes"}, "", false, false, "option --help takes no value"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{"valtakoura"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ParsedCommandLine p = parseCommandLine(argv);
    const std::string shown = c.args.empty() ? "(none)" : c.args.front();
    EXPECT_EQ(p.error, c.error) << shown;
    if (!c.error.empty()) continue;
    EXPECT_EQ(p.options.tail, c.tail) << shown;
    EXPECT_EQ(p.options.help, c.help) << shown;
    EXPECT_EQ(p.options.version, c.version) << shown;
  }
}

TEST(CommandLine, WhereTheGameIsShown) {
  struct Case {
    std::vector<std::string> args;
    bool stdinIsTerminal;
    bool haveDisplay;
    HostChoice expected;
  };
  const Case cases[] = {
      {{}, true, true, HostChoice::Terminal},
      {{}, true, false, HostChoice::Terminal},
      // A desktop launcher: no terminal, but a display.
      {{}, false, true, HostChoice::Window},
      // Neither: the terminal host says what is missing.
      {{}, false, false, HostChoice::Terminal},
      {{"--window"}, true, true, HostChoice::Window},
      {{"--window", "NOFOTO"}, true, false, HostChoice::Window},
      {{"--terminal"}, false, true, HostChoice::Terminal},
      {{"--aspect"}, false, true, HostChoice::Window},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{"valtakoura"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ParsedCommandLine p = parseCommandLine(argv);
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(chooseHost(p.options, c.stdinIsTerminal, c.haveDisplay), c.expected)
        << (c.args.empty() ? "(none)" : c.args.front()) << " " << c.stdinIsTerminal << c.haveDisplay;
  }
  const ParsedCommandLine p = parseCommandLine({"valtakoura", "--aspect", "--window", "nofoto"});
  EXPECT_TRUE(p.options.aspect);
  EXPECT_TRUE(p.options.window);
  EXPECT_FALSE(p.options.terminal);
  EXPECT_EQ(p.options.tail, "nofoto");
  EXPECT_EQ(parseCommandLine({"valtakoura", "--terminal", "--window"}).error,
            "--window and --terminal exclude each other");
  EXPECT_NE(parseCommandLine({"valtakoura", "--replay", "r", "--headless", "--window"}).error, "");
}

TEST(CommandLine, UsageNamesEveryOptionAndVariable) {
  const std::string usage = usageText();
  for (const char* word : {"NOFOTO", "-h, --help", "--version", "--window", "--terminal", "--aspect", "VALTAKOURA_CLOCK", "VALTAKOURA_DATA_DIR", "save1.tlk"})
    EXPECT_NE(usage.find(word), std::string::npos) << word;
}

}  // namespace

namespace {

TEST(CommandLine, RecordAndReplayOptions) {
  struct Case {
    std::vector<std::string> args;
    std::string error;  // "" when the line is fine
    double speed;
  };
  const Case cases[] = {
      {{"--record", "a.rec", "NOFOTO"}, "", 1},
      {{"--replay", "a.rec"}, "", 1},
      {{"--replay", "a.rec", "--speed", "2.5"}, "", 2.5},
      {{"--replay=a.rec", "--speed=max"}, "", 0},
      {{"--replay", "a.rec", "--headless", "--dump"}, "", 0},
      {{"--replay", "a.rec", "--record", "b.rec"}, "--record does not go with --replay", 1},
      {{"--replay", "a.rec", "--speed", "0"}, "--speed takes a number above 0 or max, not 0", 1},
      {{"--replay", "a.rec", "--speed", "fast"}, "--speed takes a number above 0 or max, not fast", 1},
      {{"--replay", "a.rec", "--speed", "inf"}, "--speed takes a number above 0 or max, not inf", 1},
      {{"--speed", "2"}, "--speed needs --replay", 1},
      {{"--headless"}, "--headless needs --replay", 1},
      {{"--replay", "a.rec", "--dump"}, "--dump needs --headless", 1},
      {{"--replay", "a.rec", "NOFOTO"}, "a replay takes its argument from the recording, not NOFOTO", 1},
      {{"--record"}, "option --record needs a value (FILE)", 1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{"valtakoura"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ParsedCommandLine p = parseCommandLine(argv);
    EXPECT_EQ(p.error, c.error) << c.args.back();
    if (c.error.empty()) {
      EXPECT_EQ(p.options.replaySpeed, c.speed) << c.args.back();
    }
  }
  const ParsedCommandLine p = parseCommandLine({"valtakoura", "--record", "x y.rec", "nofoto"});
  EXPECT_EQ(p.options.record, "x y.rec");
  EXPECT_EQ(p.options.tail, "nofoto");
}

}  // namespace
