/*
 * Sets five support levels, shown as markers on horizontal bars. imageScreen loops on keys until
 * Esc: Up and Down change the selected row and repaint the whole screen, while Left and Right
 * change that row's level by 1 and repaint only the bars and labels through drawProgrammes. The
 * levels are written straight into the game state; nothing is charged here.
 */
#include "policy/image.h"

#include <string>
#include <string_view>

#include "core/cp437.h"
#include "core/game.h"
#include "core/menu.h"
#include "core/translation.h"

namespace {

const std::string_view kLabels[] = {
    TRW(38, "Urheilijoiden tukeminen"), TRW(38, "Suuryritysten tukeminen"), TRW(38, "Pienyritysten tukeminen"),
    TRW(38, "Demokratin tukeminen"),    TRW(38, "Poliisin tukeminen"),
};

// Drawn over the screen without clearing: the bar wipes the old marker.
void drawProgrammes(Game& game) {
  GameState& s = game.state;
  Console& con = game.console;
  con.setColor(6);
  for (int row = 6; row <= 10; ++row) {
    con.locate(row, 40);
    con.printText("░░░░░░░░░░▒▒▒▒▒▒▒▒▒▒▓▓▓▓▓▓▓▓▓▓"_cp, LineEnd::Semicolon);
  }
  con.setColor(2);
  // Level 1 puts the marker at column 40, the bar's first cell, and level 30 at column 69, its
  // last. The bars have to be drawn before the markers, or they would cover them.
  for (int k = 1; k <= 5; ++k) {
    con.locate(5 + k, 39 + static_cast<int>(s.supportLevel[k]));
    con.printText("█"_cp, LineEnd::Semicolon);
  }
  for (int k = 1; k <= 5; ++k) {
    con.locate(5 + k, 1);
    printMenuRow(con, translate(kLabels[k - 1]), k == s.imageMenuChoice, LineEnd::Semicolon);
  }
  con.offerMenu({.firstRow = 6, .count = 5, .chosen = static_cast<int>(s.imageMenuChoice)});
}

void redraw(Game& game) {
  Console& con = game.console;
  beginScreen(con, TR("NUOLET | ESC"));
  con.setColor(2);
  con.printText(TR("Kaikki tukeminen maksaa 1000*luku/viikko."));
  con.setColor(7);
  con.printText(TR("Mutta tukeminen kannattaa, koska mitä enemmän tukea on jaossa sitä enemmän"));
  con.printText(TR("suurilla yrityksillä on haluja muuttaa maahasi."));
  con.locate(5, 40);
  con.printText("1       10        20        30", LineEnd::Semicolon);
  drawProgrammes(game);
}

}  // namespace

void imageScreen(Game& game) {
  GameState& s = game.state;
  Console& con = game.console;
  redraw(game);
  for (;;) {
    const std::string k = con.nextKey();
    if (k == key::Up || k == key::Down) {
      if (k == key::Up) {
        s.imageMenuChoice = rowAbove(s.imageMenuChoice, 5);
      } else {
        s.imageMenuChoice = rowBelow(s.imageMenuChoice, 5);
      }
      redraw(game);
    } else if (k == key::Left || k == key::Right) {
      float& level = s.supportLevel[static_cast<int>(s.imageMenuChoice)];
      // The test comes before the step, so whole levels stay within 1 to 30 and the marker stays
      // on its bar. At either end the key only causes a repaint.
      if (k == key::Left && level > 1) level -= 1;
      if (k == key::Right && level < 30) level += 1;
      drawProgrammes(game);
    } else if (k == key::Esc) {
      return;
    }
  }
}
