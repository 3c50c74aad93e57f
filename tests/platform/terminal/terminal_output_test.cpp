/*
 * Checks the strings built for a terminal: colour sequences, the screen left behind on leaving,
 * and the window title. Each test hands plain values to a termout function and compares the result
 * byte for byte, so no terminal or terminfo database is needed. The final screen tests fill a
 * Screen through put() and then set its cursor, since the cursor decides how many rows are
 * printed.
 */
#include "platform/terminal/terminal_output.h"

#include <gtest/gtest.h>

#include <string>

#include "core/cp437.h"

namespace {

using termcolor::Depth;

// Writes one cell per byte from a row and column counted from 1. Text beyond ASCII must already be
// in code page 437, as _cp gives it; UTF-8 would fill several cells per letter. Nothing is
// clipped, so the text must fit its row.
void put(Screen& s, int row, int col, std::string_view bytes, Attr attr) {
  // The cast keeps bytes from 0x80 up, such as ä, from turning negative where char is signed.
  for (std::size_t i = 0; i < bytes.size(); ++i) s.at(row, col + static_cast<int>(i)) = Cell{static_cast<unsigned char>(bytes[i]), attr};
}

TEST(TerminalSgr, Depths) {
  // Each sequence starts with 0, so bold, dim or blink from the text before cannot linger.
  EXPECT_EQ(termout::sgr({15, 1, false}, Depth::Colors256, true), "\x1b[0;38;5;231;48;5;19m");
  EXPECT_EQ(termout::sgr({6, 0, false}, Depth::Direct, true), "\x1b[0;38;2;170;85;0;48;2;1;1;1m");
  EXPECT_EQ(termout::sgr({12, 0, true}, Depth::Colors16, true), "\x1b[0;91;40;5m");
  // Yellow 14 is the bright half of 6, which is 3 in terminal order: 33, with bold (1) for the
  // brightness.
  EXPECT_EQ(termout::sgr({14, 1, false}, Depth::Colors8, true), "\x1b[0;33;44;1m");
  // Dark grey on black would be black on black with 8 colours, so it becomes white (37) made dim
  // (2).
  EXPECT_EQ(termout::sgr({8, 0, false}, Depth::Colors8, true), "\x1b[0;37;40;2m");
}

// The leaving screen: a blue banner row, a farewell, the cursor below.
TEST(TerminalFinalScreen, RowsUpToTheCursorWithColoursAndGlyphs) {
  Screen s;
  // The whole row is painted first, so the blanks after the farewell carry a blue background and
  // have to be printed.
  put(s, 1, 1, std::string(kCols, ' '), {15, 1, false});
  put(s, 1, 1, "Kiitos ä█"_cp, {15, 1, false});
  put(s, 2, 1, "See you!!!", {7, 0, false});
  put(s, 3, 1, "not shown", {7, 0, false});
  // The cursor stands in column 1 with nothing before it, so row 3 is left out although it has
  // text.
  s.cursorRow = 3;
  s.cursorColumn = 1;
  const std::string text = termout::finalScreenText(s, Depth::Colors256, true);
  const std::string blue = "\x1b[0;38;5;231;48;5;19m";
  const std::string grey = "\x1b[0;38;5;248;48;5;16m";
  // The reset comes before each newline, so the row's background cannot spill into the next line.
  const std::string expected = blue + "Kiitos ä█" + std::string(kCols - 9, ' ') + "\x1b[0m\n" +
                               grey + "See you!!!" + "\x1b[0m\n";
  EXPECT_EQ(text, expected);
}

TEST(TerminalFinalScreen, CursorRowCountsWhenSomethingStandsBeforeTheCursor) {
  Screen s;
  put(s, 1, 1, "abc", {7, 0, false});
  s.cursorRow = 1;
  s.cursorColumn = 4;
  EXPECT_EQ(termout::finalScreenText(s, Depth::Colors8, true), "\x1b[0;37;40mabc\x1b[0m\n");
  s.cursorColumn = 1;
  EXPECT_EQ(termout::finalScreenText(s, Depth::Colors8, true), "");
}

TEST(TerminalTitle, FromTheStatusLineElseOscTwoWhereKnown) {
  struct Case {
    const char* term;
    const char* tsl;
    const char* fsl;
    const char* dsl;
    termout::TitleSequences expected;
  };
  // Takes the earlier title back from xterm's title stack; it follows the terminal's own dsl where
  // there is one.
  const std::string pop = "\x1b[23;0t";
  const Case cases[] = {
      {"tmux-256color", "\x1b]0;", "\a", "\x1b]0;\a", {"\x1b]0;", "\a", "\x1b]0;\a" + pop}},
      {"rxvt-unicode-256color", "\x1b]2;", "\a", nullptr, {"\x1b]2;", "\a", pop}},
      {"xterm-256color", nullptr, nullptr, nullptr, {"\x1b]2;", "\a", pop}},
      {"screen.xterm-256color", nullptr, nullptr, nullptr, {"\x1b]2;", "\a", pop}},
      {"st", nullptr, nullptr, nullptr, {"\x1b]2;", "\a", pop}},
      {"vt220", "\x1b[2$~", nullptr, nullptr, {}},  // a status line with no way back from it
      {"linux", nullptr, nullptr, nullptr, {}},
      {"stterm-like", nullptr, nullptr, nullptr, {}},
      {"", nullptr, nullptr, nullptr, {}},
  };
  for (const Case& c : cases) {
    const termout::TitleSequences t = termout::titleSequences(c.term, c.tsl, c.fsl, c.dsl);
    EXPECT_EQ(t.before, c.expected.before) << c.term;
    EXPECT_EQ(t.after, c.expected.after) << c.term;
    EXPECT_EQ(t.restore, c.expected.restore) << c.term;
  }
}

TEST(TerminalTitle, ControlCharactersAreLeftOut) {
  // The dash is E2 80 94 in UTF-8: its last two bytes look like C1 controls but must stay.
  EXPECT_EQ(termout::titleText("Valtakoura II — paused"), "Valtakoura II — paused");
  // C2 9C is a control and goes as a whole, while C2 A0 stays, so the lead byte alone decides
  // nothing. The literal is split so that the letters b and d are not read as hex digits.
  EXPECT_EQ(termout::titleText("a\x07" "b\x1b]2;c\x7f\xc2\x9c" "d\xc2\xa0"), "ab]2;cd\xc2\xa0");
}

}  // namespace
