/*
 * Pins down how the program reads its command line and environment: which words are options and
 * which form the tail, where the game is shown, and the exact text of most refusals. Most tests
 * walk a table of cases, put a program name before the arguments and compare the parsed result or
 * message with the expected one. The environment checks take a lookup function, so the cases hand
 * in made-up variables and leave the process's own environment alone. The last test covers how
 * outside text is escaped before it is shown.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/failure.h"
#include "platform/system/clock.h"

namespace {

// Options may stand before or after the tail words and are left out of the tail. A bare -- ends
// the options, so the -h after it becomes tail text, while a single - is refused as an unknown
// option.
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
    // The parser expects the program name first, as in main's argv, and must not count it as a
    // tail word.
    std::vector<std::string> argv{"valtakoura"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ParsedCommandLine p = parseCommandLine(argv);
    const std::string shown = c.args.empty() ? "(none)" : c.args.front();
    EXPECT_EQ(p.error, c.error) << shown;
    // A refused line is judged by its message alone; what the options hold after an error is left
    // open.
    if (!c.error.empty()) continue;
    EXPECT_EQ(p.options.tail, c.tail) << shown;
    EXPECT_EQ(p.options.help, c.help) << shown;
    EXPECT_EQ(p.options.version, c.version) << shown;
  }
}

// With no option the choice rests on the two flags: the window is taken only when stdin is no
// terminal and there is a display. An explicit --window or --terminal overrides that, so --window
// gives the window even with a terminal and no display.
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
    // A case that failed to parse would make the host choice below meaningless, so the test stops
    // here.
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(chooseHost(p.options, c.stdinIsTerminal, c.haveDisplay), c.expected)
        << (c.args.empty() ? "(none)" : c.args.front()) << " " << c.stdinIsTerminal << c.haveDisplay;
  }
  // --aspect and --window go together, and neither they nor their order disturb the tail.
  const ParsedCommandLine p = parseCommandLine({"valtakoura", "--aspect", "--window", "nofoto"});
  EXPECT_TRUE(p.options.aspect);
  EXPECT_TRUE(p.options.window);
  EXPECT_FALSE(p.options.terminal);
  EXPECT_EQ(p.options.tail, "nofoto");
  EXPECT_EQ(parseCommandLine({"valtakoura", "--terminal", "--window"}).error,
            "--window and --terminal exclude each other");
  // Only the fact of a refusal is checked here, not its wording.
  EXPECT_NE(parseCommandLine({"valtakoura", "--replay", "r", "--headless", "--window"}).error, "");
}

// A new option or variable needs its word in this list as well as in the usage text, or its
// absence there goes unnoticed.
TEST(CommandLine, UsageNamesEveryOptionAndVariable) {
  const std::string usage = usageText();
  for (const char* word : {"NOFOTO", "-h, --help", "--version", "--window", "--terminal", "--aspect", "VALTAKOURA_CLOCK", "VALTAKOURA_DATA_DIR", "ESCDELAY", "save1.tlk", "LANGUAGE", "LC_ALL", "LC_MESSAGES"})
    EXPECT_NE(usage.find(word), std::string::npos) << word;
}

}  // namespace

namespace {

TEST(CommandLine, RecordAndReplayOptions) {
  struct Case {
    std::vector<std::string> args;
    std::string error;  // "" when the line is fine
    // The expected replaySpeed: 1 when nothing is said, 0 for max. --headless without a --speed
    // also gives 0. In the rows with an error this value is not compared.
    double speed;
  };
  // Both spellings of a value are covered, as a separate word and after =. The refusals include
  // options that depend on another: --speed and --headless need --replay, and --dump needs
  // --headless. A replay also refuses a tail word, since its argument comes from the recording.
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
  // The file name is one argv word, so its blank stays in it and only the word after it becomes
  // the tail.
  const ParsedCommandLine p = parseCommandLine({"valtakoura", "--record", "x y.rec", "nofoto"});
  EXPECT_EQ(p.options.record, "x y.rec");
  EXPECT_EQ(p.options.tail, "nofoto");
}

}  // namespace

namespace {

// A value the game cannot use stops it with a line that names the
// variable; one it can use, or none, lets it start.
TEST(CommandLine, EnvironmentValuesItCannotUse) {
  namespace fs = std::filesystem;
  // The process number keeps two test runs at the same time out of each other's directory;
  // remove_all clears what an earlier run with the same number may have left.
  const fs::path dir = fs::temp_directory_path() / ("valtakoura-env-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "real");
  // The link's target is never created, so the link itself exists but leads nowhere.
  fs::create_symlink(dir / "gone", dir / "dangling");
  { std::ofstream(dir / "file") << "x"; }
  // The expected messages repeat the path as it was given, so values and messages are built from
  // the same string.
  const std::string d = dir.string();
  const struct {
    std::string name;
    std::string value;
    std::string problem;  // "" when the value is fine
  } cases[] = {
      {"VALTAKOURA_CLOCK", "43200", ""},
      {"VALTAKOURA_CLOCK", "0", ""},
      {"VALTAKOURA_CLOCK", "86399.99", ""},
      {"VALTAKOURA_CLOCK", "", ""},  // empty is unset
      {"VALTAKOURA_CLOCK", "0x10", "VALTAKOURA_CLOCK takes seconds since midnight (0 to 86399.99), not '0x10'"},
      {"VALTAKOURA_CLOCK", "43200.25abc", "VALTAKOURA_CLOCK takes seconds since midnight (0 to 86399.99), not '43200.25abc'"},
      {"VALTAKOURA_CLOCK", "nan", "VALTAKOURA_CLOCK takes seconds since midnight (0 to 86399.99), not 'nan'"},
      {"VALTAKOURA_CLOCK", "inf", "VALTAKOURA_CLOCK takes seconds since midnight (0 to 86399.99), not 'inf'"},
      {"VALTAKOURA_CLOCK", "-1", "VALTAKOURA_CLOCK takes seconds since midnight (0 to 86399.99), not '-1'"},
      {"VALTAKOURA_CLOCK", "86400", "VALTAKOURA_CLOCK takes seconds since midnight (0 to 86399.99), not '86400'"},
      {"VALTAKOURA_PICTURES", "sixel", ""},
      {"VALTAKOURA_PICTURES", "none", ""},
      {"VALTAKOURA_PICTURES", "bogus", "VALTAKOURA_PICTURES takes sixel, kitty, iterm, symbols or none, not 'bogus'"},
      {"VALTAKOURA_PICTURES", "SIXEL", "VALTAKOURA_PICTURES takes sixel, kitty, iterm, symbols or none, not 'SIXEL'"},
      {"VALTAKOURA_PICTURES", "sixel ", "VALTAKOURA_PICTURES takes sixel, kitty, iterm, symbols or none, not 'sixel '"},
      {"VALTAKOURA_SAVE_DIR", d + "/real", ""},
      {"VALTAKOURA_SAVE_DIR", d + "/new/deeper", ""},  // made on the first save
      {"VALTAKOURA_SAVE_DIR", d + "/dangling", "VALTAKOURA_SAVE_DIR points to a missing directory: " + d + "/dangling"},
      {"VALTAKOURA_SAVE_DIR", d + "/dangling/sub", "VALTAKOURA_SAVE_DIR points to a missing directory: " + d + "/dangling/sub"},
      {"VALTAKOURA_SAVE_DIR", d + "/file", "VALTAKOURA_SAVE_DIR names a file, not a directory: " + d + "/file"},
      {"VALTAKOURA_DATA_DIR", d + "/real", ""},
      {"VALTAKOURA_DATA_DIR", d + "/gone", "VALTAKOURA_DATA_DIR names a missing directory: " + d + "/gone"},
      {"VALTAKOURA_DATA_DIR", d + "/dangling", "VALTAKOURA_DATA_DIR names a missing directory: " + d + "/dangling"},
      {"VALTAKOURA_DATA_DIR", d + "/file", "VALTAKOURA_DATA_DIR names a file, not a directory: " + d + "/file"},
  };
  // Each case sets a single variable and leaves the others unset, so a problem reported can only
  // come from that one.
  for (const auto& c : cases) {
    const std::map<std::string, std::string> env{{c.name, c.value}};
    // Answers like getenv: null for an unset name, otherwise a pointer that stays valid because
    // env outlives the call.
    const auto variable = [&](const char* name) -> const char* {
      const auto it = env.find(name);
      return it == env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(environmentProblem(variable), c.problem) << c.name << "=" << c.value;
  }
  // With nothing set at all there is no problem to report.
  EXPECT_EQ(environmentProblem([](const char*) -> const char* { return nullptr; }), "");
  fs::remove_all(dir);
}

// A variable other programs share is no reason to refuse to start: one the
// game cannot use brings a warning, and the game its default.
TEST(CommandLine, EnvironmentValuesItWarnsOf) {
  // Both ends of the range, 0 and 60000, are accepted and 60001 is the first value too large. A
  // number with a unit after it is refused whole, not read up to the letters.
  const struct {
    const char* escdelay;
    std::string warning;
  } cases[] = {
      {nullptr, ""},
      {"", ""},
      {"0", ""},
      {"500", ""},
      {"60000", ""},
      {"abc", "ESCDELAY takes milliseconds (0 to 60000), not 'abc': waiting 200"},
      {"20ms", "ESCDELAY takes milliseconds (0 to 60000), not '20ms': waiting 200"},
      {"-5", "ESCDELAY takes milliseconds (0 to 60000), not '-5': waiting 200"},
      {"60001", "ESCDELAY takes milliseconds (0 to 60000), not '60001': waiting 200"},
  };
  for (const auto& c : cases) {
    const auto variable = [&](const char* name) -> const char* {
      // The view makes this a comparison of the characters; two const char* would compare
      // addresses.
      return std::string_view(name) == "ESCDELAY" ? c.escdelay : nullptr;
    };
    EXPECT_EQ(environmentWarning(variable), c.warning) << (c.escdelay ? c.escdelay : "(unset)");
    // Even a value that brings a warning must not count as a problem, since a problem keeps the
    // game from starting.
    EXPECT_EQ(environmentProblem(variable), "");
  }
}

// 43200.25 has an exact binary form, so plain equality holds. The format is strict: digits are
// needed on both sides of a point, and signs, exponents and blanks are refused. 99999 is well
// formed but lies beyond the 86400 seconds of a day.
TEST(CommandLine, TimeOfDayAsTheClockVariableGivesIt) {
  EXPECT_EQ(parseTimeOfDay("43200.25"), 43200.25);
  EXPECT_EQ(parseTimeOfDay("7"), 7.0);
  for (const char* bad : {"", ".5", "5.", "1e4", "+5", " 5", "5 ", "1.2.3", "99999"})
    EXPECT_EQ(parseTimeOfDay(bad), std::nullopt) << bad;
}

// An empty value is refused as a missing one: --speed '' once meant
// "no --speed" without a word.
TEST(CommandLine, EmptyOptionValueIsMissing) {
  // The separate and the joined spelling are both refused when empty. In the second line the word
  // x must not be taken as the missing file name.
  EXPECT_EQ(parseCommandLine({"valtakoura", "--replay", "a.rec", "--speed", ""}).error,
            "option --speed needs a value (N|max)");
  EXPECT_EQ(parseCommandLine({"valtakoura", "--replay=", "x"}).error, "option --replay needs a value (FILE)");
}

// Whatever a message carries from outside is shown, never obeyed by the
// terminal; letters of any language pass as they are.
TEST(CommandLine, MessagesShowControlCharactersEscaped) {
  // Some literals are split before 2J because a hex escape takes in every hex digit that follows:
  // without the split, the 2 would become part of the escape.
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"fi", "fi"},
      {"\x1b[2J", "\\e[2J"},
      {"a\nb\tc\x7f", "a\\nb\\tc\\x7F"},
      {"s\xc3\xa4\xe2\x95\x94", "s\xc3\xa4\xe2\x95\x94"},  // ä and ╔
      {"\xc2\x9b" "2J", "\\xC2\\x9B2J"},                   // CSI as UTF-8 writes it
      {"\x9b" "2J\xff", "\\x9B2J\\xFF"},                   // bytes of no character
      {"\xe2\x95", "\\xE2\\x95"},                          // a character cut short
  };
  // The expected form serves as the label because it holds no control characters that could
  // disturb the test's own output.
  for (const auto& c : cases) EXPECT_EQ(printable(c.text), c.shown) << c.shown;
}

}  // namespace
