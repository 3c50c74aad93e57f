/*
 * Checks the text console's rules against the screen, keys and tones of a test host: where text
 * lands, when it wraps or scrolls, how numbers and colours come out, how a typed line is read and
 * how tones queue. Most tests draw through console() and then compare cells with shows() and the
 * cursor with row() and column(). Positions count from 1, on 80 columns and 25 rows, of which row
 * 25 stays put when the others clear or scroll. The last test builds a host and console of its own
 * for each case.
 */
#include "core/console.h"

#include <gtest/gtest.h>

#include <functional>

#include "screen_test.h"

namespace {

using ConsoleTest = ScreenTest;

// The full row and its newline together move down one row, not two, so no blank row appears
// between them.
TEST_F(ConsoleTest, EightyCharactersWithNewlineFillOneRow) {
  console().printText(std::string(80, 'x'));
  console().printText("next", LineEnd::Semicolon);
  EXPECT_TRUE(shows(1, 1, std::string(80, 'x')));
  EXPECT_TRUE(shows(2, 1, "next"));
  EXPECT_EQ(console().row(), 2);
}

// From column 79 only two cells are left, so the three letters move whole to the next row. From
// column 78 they fit exactly, and the cursor stays on row 6 until more text comes.
TEST_F(ConsoleTest, FitRuleMovesAnItemThatDoesNotFit) {
  console().locate(3, 79);
  console().printText("abc", LineEnd::Semicolon);
  EXPECT_TRUE(shows(4, 1, "abc"));
  console().locate(6, 78);
  console().printText("abc", LineEnd::Semicolon);
  EXPECT_TRUE(shows(6, 78, "abc"));
  EXPECT_EQ(console().column(), 81);  // wrap pending
  console().printText("", LineEnd::Semicolon);  // an empty text always fits
  EXPECT_EQ(console().row(), 6);
}

// A text longer than a row cannot be moved whole, so it is split: 80 letters fill row 1, three go
// to row 2 and the cursor stands at column 4.
TEST_F(ConsoleTest, LongTextWrapsFromColumnOne) {
  const std::string text = std::string(80, 'a') + "bcd";
  console().printText(text, LineEnd::Semicolon);
  EXPECT_TRUE(shows(2, 1, "bcd"));
  EXPECT_EQ(console().column(), 4);
}

TEST_F(ConsoleTest, ClearKeepsRowTwentyFive) {
  console().locate(25, 1);
  console().printText("status", LineEnd::Semicolon);
  console().setColor(7, 1);
  console().clear();
  EXPECT_TRUE(shows(25, 1, "status"));
  EXPECT_EQ(bg(1, 1), 1);
  EXPECT_EQ(console().row(), 1);
  EXPECT_EQ(console().column(), 1);
}

TEST_F(ConsoleTest, TwentyFourthNewlineScrollsRowsOneToTwentyFour) {
  console().locate(25, 1);
  console().printText("fixed", LineEnd::Semicolon);
  console().locate(1, 1);
  for (int i = 1; i <= 24; ++i) console().printText("line " + std::to_string(i));
  EXPECT_TRUE(shows(1, 1, "line 2 "));
  EXPECT_TRUE(shows(23, 1, "line 24"));
  EXPECT_TRUE(shows(24, 1, "       "));
  EXPECT_TRUE(shows(25, 1, "fixed"));
  EXPECT_EQ(console().row(), 24);
}

// A number that is not negative has a blank where the minus would stand, and both kinds have one
// blank after them.
TEST_F(ConsoleTest, NumbersBringTheirOwnBlanks) {
  console().printNumber(0.0f, LineEnd::Semicolon);
  console().printText("|", LineEnd::Semicolon);
  console().printNumber(-2.5f, LineEnd::Semicolon);
  console().printText("|", LineEnd::Semicolon);
  EXPECT_TRUE(shows(1, 1, " 0 |-2.5 |"));
}

// Background 9 comes out as 1. Foreground 20 is 16 + 4: colour 4 with the flag set, and the
// background stays as it was. The first refused values are 32 for the foreground and 16 for the
// background.
TEST_F(ConsoleTest, ColoursAndTheirLimits) {
  console().setColor(15, 9);
  EXPECT_EQ(console().currentAttr(), (Attr{15, 1, false}));
  console().setColor(20);
  EXPECT_EQ(console().currentAttr(), (Attr{4, 1, true}));
  EXPECT_THROW(console().setColor(32), RuntimeFailure);
  EXPECT_THROW(console().setColor(7, 16), RuntimeFailure);
  EXPECT_THROW(console().locate(0, 1), RuntimeFailure);
  EXPECT_THROW(console().locate(1, 81), RuntimeFailure);
}

// Blanks and tabs around the item are dropped, and quotes let it hold a comma. A quote left open
// runs to the end of the line. A comma or any other text after the item refuses the line, even
// when nothing follows the comma.
TEST(AnswerItem, TakesTheFirstItemOfTheLine) {
  struct Case {
    const char* line;
    bool accepted;
    const char* answer;
  };
  const Case cases[] = {
      {"k", true, "k"},          {"  k  ", true, "k"},       {"k,e", false, ""},
      {"\"k,e\"", true, "k,e"},  {"", true, ""},            {"\"open", true, "open"},
      {"\"k\" x", false, ""},    {"\t k", true, "k"},       {"k,", false, ""},
      {"\"k\"  ", true, "k"},
  };
  for (const Case& c : cases) {
    std::string answer;
    EXPECT_EQ(answerItem(c.line, answer), c.accepted) << c.line;
    if (c.accepted) {
      EXPECT_EQ(answer, c.answer) << c.line;
    }
  }
}

// The refused line stays on the screen and the prompt is printed again below the message, so the
// answer returned is the second one, without its blanks.
TEST_F(ConsoleTest, InputLineAsksAgainAfterExtraItems) {
  host.answer("k,e");
  host.answer("  k  ");
  EXPECT_EQ(console().inputLine("???"), "k");
  EXPECT_TRUE(shows(1, 1, "???k,e"));
  EXPECT_TRUE(shows(3, 1, "Redo from start"));
  EXPECT_TRUE(shows(4, 1, "???  k  "));
  EXPECT_EQ(console().row(), 5);
}

// Backspace takes the l away, the next two letters complete the word, and the result is in code
// page 437, not UTF-8.
TEST_F(ConsoleTest, InputLineEditsWithBackspaceAndTakesFinnishLetters) {
  host.type("kyl");
  host.press(key::Backspace);
  host.type("lä");
  host.press(key::Left);  // ignored
  host.press(key::Enter);
  EXPECT_EQ(console().inputLine("? "), cp437::fromUtf8("kylä"));
  EXPECT_TRUE(shows(1, 1, "? kylä "));
}

TEST_F(ConsoleTest, InputLineTakesAtMost255Characters) {
  host.answer(std::string(300, 'x'));
  EXPECT_EQ(console().inputLine("").size(), 255u);
}

TEST_F(ConsoleTest, PollKeyReturnsAtOnceAndKeysComeInOrder) {
  EXPECT_EQ(console().pollKey(), "");
  host.press(key::Up);
  host.type("a");
  EXPECT_EQ(console().pollKey(), std::string(key::Up));
  EXPECT_EQ(console().pollKey(), "a");
}

// 18.2 comes out as 600 steps and 9.1 as 300, each step 2048 / 1193182 of a second. The second
// tone is logged to start as the first ends. Its pitch goes through a whole divisor: 1193180 / 784
// is about 1521.9, cut to 1521.
TEST_F(ConsoleTest, ToneWaitsOnlyForTheToneBeforeIt) {
  console().tone(525, 18.2);
  ASSERT_EQ(host.toneLog().tones.size(), 1u);
  const LoggedTone first = host.toneLog().tones[0];
  EXPECT_NEAR(first.seconds, 600 / (1193182.0 / 2048), 1e-9);  // about 1.03 s
  EXPECT_EQ(first.startsAt, 0);
  console().tone(784, 9.1);
  ASSERT_EQ(host.toneLog().tones.size(), 2u);
  EXPECT_NEAR(host.toneLog().tones[1].startsAt, first.seconds, 1e-9);
  EXPECT_NEAR(host.toneLog().tones[1].seconds, 300 / (1193182.0 / 2048), 1e-9);
  EXPECT_NEAR(host.toneLog().tones[1].hz, 1193180.0 / 1521, 1e-9);
  console().tone(440, 0.01);  // k rounds to 0: nothing is queued
  EXPECT_EQ(host.toneLog().tones.size(), 2u);
  // A length of 0 stops the sound instead of queueing a tone.
  console().tone(440, 0);
  EXPECT_EQ(host.toneLog().stops, 1);
  EXPECT_THROW(console().tone(36, 1), RuntimeFailure);
}

// The highlighted row a screen reader hears of: named at the next present,
// where printText would have put the text, until a clear or a scroll
// takes it away.
TEST_F(ConsoleTest, TheCurrentRowReachesTheHostAtThePresentAndGoesWithTheScreen) {
  struct Case {
    const char* what;
    std::function<void(Console&)> draw;
    // Row, column and length; the empty span means that no row is named any more.
    CellSpan told;
  };
  const Case cases[] = {
      {"at the cursor", [](Console& c) { c.locate(6, 3); c.printCurrent("Budjetti"); }, {6, 3, 8}},
      {"moved to the next row by the fit rule",
       [](Console& c) { c.locate(3, 76); c.printCurrent("Hyokkaa", LineEnd::Semicolon); }, {4, 1, 7}},
      {"only its first row", [](Console& c) { c.locate(2, 1); c.printCurrent(std::string(90, 'x')); }, {2, 1, 80}},
      {"another row named", [](Console& c) { c.printCurrent("a"); c.locate(9, 1); c.printCurrent("bb"); }, {9, 1, 2}},
      {"gone with a clear", [](Console& c) { c.printCurrent("a"); c.clear(); }, {}},
      {"gone with a reset", [](Console& c) { c.printCurrent("a"); c.resetScreen(); }, {}},
      {"up one row with a scroll",
       [](Console& c) { c.locate(5, 2); c.printCurrent("a"); c.locate(24, 1); c.printText("x"); }, {4, 2, 1}},
      {"scrolled off the top",
       [](Console& c) { c.locate(1, 1); c.printCurrent("a"); c.locate(24, 1); c.printText("x"); }, {}},
  };
  for (const Case& c : cases) {
    HeadlessHost h;
    Console con(h);
    con.locate(1, 1);
    // Gives the host a known span to start from, so that a change made too early shows up, and so
    // does a clear that fails to take the old span away.
    con.printCurrent("old");
    con.present();
    c.draw(con);
    EXPECT_EQ(h.current(), (CellSpan{1, 1, 3})) << c.what << ": told before the present";
    con.present();
    EXPECT_EQ(h.current(), c.told) << c.what;
  }
}

}  // namespace
