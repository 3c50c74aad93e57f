/*
 * Plays keys into the budget screen and checks both what it draws and the shares it leaves in the
 * game state. Tests that need several fresh games build their own host and game; the others use
 * the fixture's script. The screen can be left with Esc only while the shares add up to 100, so a
 * script that ends in Esc must first balance what it changed. Without a closing Esc the keys run
 * out and ScriptExhausted ends the run, with the last screen still readable.
 */
#include "policy/budget.h"

#include <gtest/gtest.h>

#include <string>

#include "policy/policy_test.h"

namespace {

using BudgetTest = PolicyTest;

std::string blanks(int n) { return std::string(n, ' '); }

// Cells of "███" stacked up from row 21 at a screen column.
int barCells(const Screen& s, int column) {
  // Counts upwards from row 21 and stops at the first gap. The limit of 20 ends the count at row
  // 2, below the figures in row 1.
  int cells = 0;
  while (cells < 20 && textAt(s, 21 - cells, column, 3) == "███") ++cells;
  return cells;
}

// Columns are in screen order from left to right, which is not the order of the indexes in
// budgetShare.
constexpr int kBarColumns[] = {13, 26, 39, 52, 65};
constexpr int kLabelColumns[] = {11, 23, 34, 48, 63};

TEST_F(BudgetTest, NewGameView) {
  script({{key::Esc}});
  run(budgetScreen);
  // The figures start at columns 13, 26, 37, 51 and 65 and the sum at 74, so the text is 78 wide
  // and the row must be blank from column 79.
  const std::string values = blanks(12) + " 20 %" + blanks(8) + " 20 %" + blanks(6) + " 20 %" + blanks(9) +
                             " 20 %" + blanks(9) + " 20 %" + blanks(4) + " 100 ";
  EXPECT_TRUE(shows(1, 1, values));
  EXPECT_TRUE(blankFrom(screen(), 1, static_cast<int>(values.size()) + 1));
  for (int c : kBarColumns) {
    EXPECT_EQ(barCells(screen(), c), 4) << c;
    EXPECT_EQ(fg(18, c), 2);
    EXPECT_TRUE(shows(17, c, "   "));
  }
  EXPECT_TRUE(shows(2, 1, "100%"));
  EXPECT_EQ(fg(2, 1), 4);
  EXPECT_TRUE(shows(2, 70, "Budjetti"));
  EXPECT_EQ(fg(2, 70), 2);
  const char* note[] = {"Tästä voit", "määrittää", "minne vero", "rahat", "menevät."};
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(shows(4 + i, 70, note[i]));
  EXPECT_TRUE(shows(23, 1, "NUOLET | ESC"));
  EXPECT_TRUE(shows(22, 11, "Aseisiin"));
  EXPECT_TRUE(shows(22, 23, "Talouteen"));
  EXPECT_TRUE(shows(22, 34, "Hyvinvointiin"));
  EXPECT_TRUE(shows(22, 48, "Propagandaan"));
  EXPECT_TRUE(shows(22, 63, "Tilille"));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(fg(22, kLabelColumns[i]), i == 0 ? 7 : 8);
}

TEST_F(BudgetTest, BarHeights) {
  struct Case {
    float share;
    int cells;
  };
  // A half goes to the even neighbour; a share above 0 never vanishes.
  const Case cases[] = {{0, 0},   {2, 1},    {7.5f, 2}, {10, 2},   {12, 2}, {12.5f, 2},
                        {14, 3},  {17.5f, 4}, {50, 10},  {100, 20}, {130, 20}, {-6, 0}};
  // One cell stands for 5 %: 7.5 is 1.5 cells and 12.5 is 2.5, and both give 2. A share of 2 would
  // round to 0 but keeps one cell, 130 stops at 20 cells and -6 draws none. No key is pressed, so
  // each run ends at its first wait, after the drawing.
  for (const Case& c : cases) {
    HeadlessHost h;
    Game g(h);
    initialiseGameState(g.state);
    g.state.budgetShare[5] = c.share;  // the third column, welfare
    try {
      budgetScreen(g);
    } catch (const ScriptExhausted&) {
    }
    EXPECT_EQ(barCells(g.console.screen(), 39), c.cells) << c.share;
    EXPECT_EQ(barCells(g.console.screen(), 26), 4) << c.share;
  }
}

TEST_F(BudgetTest, EachColumnFeedsItsShare) {
  const int shareOfColumn[] = {1, 3, 5, 2, 4};
  for (int column = 1; column <= 5; ++column) {
    HeadlessHost h;
    Game g(h);
    initialiseGameState(g.state);
    // A new game starts in column 1, so column - 1 presses reach the one under test. For column 3,
    // share 5 goes to 22, then Left and Down take share 3 to 18. With any other sum Esc would show
    // the error and wait, and the keys would run out.
    for (int i = 1; i < column; ++i) h.press(key::Right);
    h.press(key::Up);  // 22 here, 18 next door keeps the sum at 100
    h.press(column == 1 ? key::Right : key::Left);
    h.press(key::Down);
    h.press(key::Esc);
    try {
      budgetScreen(g);
    } catch (const ScriptExhausted&) {
      ADD_FAILURE() << screenText(g.console.screen());
    }
    const int other = column == 1 ? shareOfColumn[1] : shareOfColumn[column - 2];
    for (int i = 1; i <= 5; ++i) {
      const float expected = i == shareOfColumn[column - 1] ? 22.0f : i == other ? 18.0f : 20.0f;
      EXPECT_EQ(g.state.budgetShare[i], expected) << "column " << column << ", share " << i;
    }
  }
}

TEST_F(BudgetTest, SharesStayWithinLimits) {
  struct Case {
    float start;
    std::string_view key;
    float after;
    const char* shown;
  };
  const Case cases[] = {
      {100, key::Up, 100, " 100 %"},
      {0, key::Down, 0, " 0 %"},
      {98, key::Up, 100, " 100 %"},
      {2, key::Down, 0, " 0 %"},
  };
  for (const Case& c : cases) {
    HeadlessHost h;
    Game g(h);
    initialiseGameState(g.state);
    g.state.budgetShare.fill(0);
    g.state.budgetShare[1] = c.start;
    // The rest goes to another share so that the sum starts at 100.
    g.state.budgetShare[3] = 100 - c.start;
    h.press(c.key);
    try {
      budgetScreen(g);
    } catch (const ScriptExhausted&) {
    }
    EXPECT_EQ(g.state.budgetShare[1], c.after) << c.start;
    EXPECT_EQ(textAt(g.console.screen(), 1, 13, static_cast<int>(std::string_view(c.shown).size())), c.shown)
        << c.start;
  }
}

TEST_F(BudgetTest, EscWithWrongSumShowsTheError) {
  // before(n) is the screen once n keys have been used. Up makes the sum 102, Esc brings the
  // error, x only dismisses it, and the next Esc brings it again. After y, Down restores 100 and
  // the last Esc gets out.
  script({{key::Up}, {key::Esc}, {"x"}, {key::Esc}, {"y"}, {key::Down}, {key::Esc}});
  run(budgetScreen);
  // Waiting after the second Esc: the error, a trailing blank in red.
  const Screen& error = before(2);
  EXPECT_EQ(textAt(error, 1, 1, 30), "Budjetti virhe. Korjaa virhe. ");
  EXPECT_EQ(error.at(1, 30).attr.fg, 4);
  EXPECT_NE(error.at(1, 31).attr.fg, 4);
  EXPECT_TRUE(blankFrom(error, 22, 1));
  // The key after it is swallowed and the budget comes back with 22 kept.
  const Screen& back = before(3);
  EXPECT_EQ(textAt(back, 1, 13, 5), " 22 %");
  EXPECT_EQ(textAt(back, 1, 74, 5), " 102 ");
  EXPECT_EQ(barCells(back, 13), 4);  // 22 / 5 rounds to 4
  EXPECT_EQ(textAt(before(4), 1, 1, 15), "Budjetti virhe.");
  EXPECT_EQ(state().budgetShare[1], 20);
}

TEST_F(BudgetTest, LeftAndRightMoveOnlyTheLabels) {
  struct Case {
    float start;
    std::string_view key;
    float after;
    bool markStays;  // only the label row was drawn
  };
  const Case cases[] = {
      {1, key::Left, 1, false}, {2, key::Left, 1, true},  {1, key::Right, 2, true},
      {4, key::Right, 5, true}, {5, key::Right, 5, false}, {5, key::Left, 4, true},
  };
  // The choice does not wrap: Left in column 1 and Right in column 5 leave it alone. In those two
  // cases the mark is wiped, so more than the label row is drawn.
  for (const Case& c : cases) {
    seen.clear();
    state().budgetMenuChoice = c.start;
    script({{c.key, true}});
    runUntilScriptEnds(budgetScreen);
    EXPECT_EQ(state().budgetMenuChoice, c.after) << c.start;
    EXPECT_EQ(markStands(), c.markStays) << c.start;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(fg(22, kLabelColumns[i]), i + 1 == c.after ? 7 : 8) << c.start;
  }
}

TEST_F(BudgetTest, ReopenedScreenKeepsTheColumn) {
  // One script feeds both runs: the first takes three keys, the second only the last Esc. The
  // choice must therefore survive in the game state.
  script({{key::Right}, {key::Right}, {key::Esc}, {key::Esc}});
  run(budgetScreen);
  run(budgetScreen);
  EXPECT_EQ(state().budgetMenuChoice, 3);
  EXPECT_EQ(fg(22, 34), 7);
  EXPECT_EQ(fg(22, 11), 8);
}

}  // namespace
