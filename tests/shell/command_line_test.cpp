/*
 * Feeds argument lists to parseCommandLine and compares the resulting options or error text, then
 * looks for the expected words in usageText.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Options count wherever they stand among the words, but "--" ends them: after it "-h" is plain
// tail and help stays false. A lone "-" is an unknown option, not a word.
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
    // The program's name comes first, as in a real argument list, and must not turn up in the
    // tail: with no further arguments the tail is empty.
    std::vector<std::string> argv{"valtakoura"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ParsedCommandLine p = parseCommandLine(argv);
    const std::string shown = c.args.empty() ? "(none)" : c.args.front();
    EXPECT_EQ(p.error, c.error) << shown;
    // After an error the options are left unchecked; callers have to look at the error first.
    if (!c.error.empty()) continue;
    EXPECT_EQ(p.options.tail, c.tail) << shown;
    EXPECT_EQ(p.options.help, c.help) << shown;
    EXPECT_EQ(p.options.version, c.version) << shown;
  }
}

TEST(CommandLine, UsageNamesEveryOptionAndVariable) {
  const std::string usage = usageText();
  for (const char* word : {"NOFOTO", "-h, --help", "--version", "VALTAKOURA_CLOCK", "VALTAKOURA_DATA_DIR", "save1.tlk"})
    EXPECT_NE(usage.find(word), std::string::npos) << word;
}

}  // namespace
