/*
 * Lets the player split the budget over five shares and refuses to leave until they add up to 100.
 * budgetScreen draws once, then loops on keys: Up and Down change the selected share by 2, Left
 * and Right move the selection, Esc asks to leave. Screen columns and share indexes run in
 * different orders, so the code reaches a share through shareOf. The limits are applied in redraw
 * and not where the key is handled, so a changed share needs a redraw before it is used.
 */
#include "policy/budget.h"

#include <string_view>

#include "core/cp437.h"
#include "core/game.h"
#include "core/menu.h"
#include "core/translation.h"

namespace {

// The screen's columns, left to right, and the share each one shows.
struct BudgetColumn {
  std::string_view label;
  int share;        // index into budgetShare
  int labelColumn;  // on row 22
  int barColumn;
  std::string_view gapAfter;  // after the value and its "%" on row 1
};

// label, share, label column, bar column, gap after the value
const OneBased<BudgetColumn, 5> kColumns({{
    {TRCW("budget column", 11, "Aseisiin"), 1, 11, 13, "%        "},
    {TRCW("budget column", 10, "Talouteen"), 3, 23, 26, "%      "},
    {TRCW("budget column", 13, "Hyvinvointiin"), 5, 34, 39, "%         "},
    {TRCW("budget column", 14, "Propagandaan"), 2, 48, 52, "%         "},
    {TRCW("budget column", 17, "Tilille"), 4, 63, 65, "%    "},
}});

// Takes a screen column, not a share index: column 2 looks up share 3 and column 5 share 4. The
// reference points into the game state, so += on it changes the stored value.
float& shareOf(GameState& s, int column) { return s.budgetShare[kColumns[column].share]; }

// One cell stands for five percent, so 100 gives 20 cells. roundEven sends ties to the even
// number: 12.5 / 5 = 2.5 becomes 2. A share of 2 gives 0.4, which rounds to 0 and is then raised
// to 1, so a small share still shows a bar.
int barHeight(float share) {
  double h = roundEven(share / 5.0);
  if (h < 0) h = 0;
  if (h == 0 && share > 0) h = 1;
  return static_cast<int>(h);
}

void drawLabels(Game& game) {
  Console& con = game.console;
  for (int c = 1; c <= 5; ++c) {
    con.locate(22, kColumns[c].labelColumn);
    printMenuRow(con, translate("budget column", kColumns[c].label), c == game.state.budgetMenuChoice,
                 LineEnd::Semicolon);
  }
}

void redraw(Game& game) {
  GameState& s = game.state;
  Console& con = game.console;

  // Shares are limited one by one: 99 + 2 = 101 comes back as 100, 1 - 2 = -1 as 0. This must come
  // before the figures and bars below, which show what is stored.
  for (int i = 1; i <= 5; ++i) {
    if (s.budgetShare[i] > 100) s.budgetShare[i] = 100;
  }
  for (int i = 1; i <= 5; ++i) {
    if (s.budgetShare[i] < 0) s.budgetShare[i] = 0;
  }

  con.clear();
  con.setColor(2);
  con.locate(2, 70);
  con.printText(translate(TRW(10, "Budjetti")));
  con.setColor(7);
  const std::string_view note[] = {TRW(10, "Tästä voit"), TRW(10, "määrittää"), TRW(10, "minne vero"), TRW(10, "rahat"),
                                   TRW(10, "menevät.")};
  for (int i = 0; i < 5; ++i) {
    con.locate(4 + i, 70);
    con.printText(translate(note[i]));
  }
  con.locate(23, 1);
  printKeyLine(con, TR("NUOLET | ESC"));

  con.locate(1, 1);
  con.printText("            ", LineEnd::Semicolon);
  float sum = 0;
  for (int c = 1; c <= 5; ++c) {
    con.printNumber(shareOf(s, c), LineEnd::Semicolon);
    con.printText(kColumns[c].gapAfter, LineEnd::Semicolon);
    sum += shareOf(s, c);
  }
  con.printNumber(sum, LineEnd::Newline);

  con.setColor(2);
  for (int c = 1; c <= 5; ++c) {
    const int height = barHeight(shareOf(s, c));
    // Bars grow upwards from row 21, just above the labels; 20 cells end on row 2, so row 1 stays
    // free for the figures.
    for (int cell = 0; cell < height; ++cell) {
      con.locate(21 - cell, kColumns[c].barColumn);
      con.printText("███"_cp, LineEnd::Semicolon);
    }
  }

  con.setColor(4);
  con.locate(2, 1);
  con.printText("100%");

  drawLabels(game);
}

float shareSum(GameState& s) {
  float sum = 0;
  for (int c = 1; c <= 5; ++c) sum += shareOf(s, c);
  return sum;
}

void showError(Game& game) {
  Console& con = game.console;
  con.clear();
  con.setColor(4);
  con.locate(1, 1);
  con.printText(TR("Budjetti virhe. Korjaa virhe. "));
  con.waitKey();
}

}  // namespace

void budgetScreen(Game& game) {
  GameState& s = game.state;
  Console& con = game.console;
  redraw(game);
  for (;;) {
    const std::string k = con.nextKey();
    const int column = static_cast<int>(s.budgetMenuChoice);
    if (k == key::Up) {
      shareOf(s, column) += 2;
    } else if (k == key::Down) {
      shareOf(s, column) -= 2;
    } else if (k == key::Left || k == key::Right) {
      const bool left = k == key::Left;
      // At the first or last column nothing moves and control drops to the full redraw below. A
      // real move repaints only the labels, since no share changed.
      if (left ? s.budgetMenuChoice > 1 : s.budgetMenuChoice < 5) {
        s.budgetMenuChoice += left ? -1 : 1;
        drawLabels(game);
        continue;
      }
    } else if (k == key::Esc) {
      // Whole-number shares add up exactly in a float, so the equality works for them. With
      // another total the error takes the whole screen and waits for a key, and the redraw below
      // brings the budget back.
      if (shareSum(s) == 100) return;
      showError(game);
    } else {
      continue;
    }
    redraw(game);
  }
}
