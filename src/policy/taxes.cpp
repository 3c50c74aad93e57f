/*
 * Adjusts three figures, the tax rate, the customs fee and the child allowance, with the arrow
 * keys. taxScreen changes either the selected row or its value and then redraws the page, help
 * text included, until Esc returns. kTaxRows ties a row to its field in GameState, so drawing and
 * editing share one description. drawHelp picks its text by row number, so reordering the table
 * means reordering its cases too.
 */
#include "policy/taxes.h"

#include <string>
#include <string_view>
#include <vector>

#include "core/cp437.h"
#include "core/game.h"
#include "core/menu.h"
#include "core/translation.h"

namespace {

// Each help line fills its row to column 79, so a shorter text replaces a
// longer one without leftovers.
void helpLine(Console& con, std::string_view text) { con.printText(padded(translate(text), 79)); }

// value is a pointer to a member: it names a field and needs a GameState to be read or written
// through. That lets one loop print the three fields and one branch change whichever is selected.
struct TaxRow {
  std::string_view label;  // padded to 23
  float GameState::*value;
  std::string_view unit;
};

// label, value, unit
const OneBased<TaxRow, 3> kTaxRows({{
    {TRW(23, "Veroprosentti on       "), &GameState::taxRate, TR_NOOP(".")},
    {TRW(23, "Tullimaksu/lasti       "), &GameState::customsFee, TRP_NOOP("euroa")},
    {TRW(23, "Lapsilisät             "), &GameState::childAllowance, TRP_NOOP("senttiä/lapsi")},
}});
// Typed values up to " 1.234567E+09 ".
LINE_FITS(1, 23, 14, ".");
LINE_FITS(1, 23, 14, "euroa");
LINE_FITS(1, 23, 14, "senttiä/lapsi");

// Prints from the cursor on, so the caller places it first. A row other than 1, 2 or 3 prints
// nothing.
void drawHelp(Console& con, int row) {
  switch (row) {
    case 1:
      helpLine(con, TRW(79, "Veroprosentti on juuri se mikä sen pitäisikin olla. Paitsi että maassamme"));
      helpLine(con, TRW(79, "jokainen maksaa vain korkeintaan yhden euron viikossa veroa."));
      // This one is two blanks longer inside and has no padding after it.
      con.printText(translate(TRW(80, "Kaikki saavat muuten rahansa puhtaana käteen ja veroja maksetaan vain  yhdestä")));
      helpLine(con, TRW(79, "eurosta. Kaikki on muutenkin halvempaa."));
      break;
    case 2:
      helpLine(con, TRW(79, "Mitä suurempaa osaa pyydät tullilastista sitä vähemmän lasteja tulee."));
      helpLine(con, TRW(79, "Mutta toisaalta jos pyydät vähän, saat vähän."));
      break;
    case 3:
      helpLine(con, TRW(79, "Lapsilisiä maksetaan lapsille jotka ovat 0-18 vuotiata. Mitä enemmän rahaa"));
      helpLine(con, TRW(79, "maksetaan sitä kannattavampaa on perheen perustaminen ja sitä enemmän tulee"));
      helpLine(con, TRW(79, "asukkaita."));
      break;
  }
}

void redraw(Game& game) {
  GameState& s = game.state;
  Console& con = game.console;
  beginScreen(con, TR("NUOLET | ESC"));
  for (int r = 1; r <= 3; ++r) {
    // LineEnd::Semicolon keeps label, number and unit on one line; the unit is printed without it
    // and so ends the line for the next row.
    printMenuRow(con, translate(kTaxRows[r].label), r == s.taxMenuChoice, LineEnd::Semicolon);
    con.printNumber(s.*kTaxRows[r].value, LineEnd::Semicolon);
    con.printText(translatePlural(kTaxRows[r].unit, s.*kTaxRows[r].value));
  }
  con.offerMenu({.firstRow = 1, .count = 3, .chosen = static_cast<int>(s.taxMenuChoice)});
  con.setColor(7);
  con.locate(7, 1);
  drawHelp(con, static_cast<int>(s.taxMenuChoice));
}

}  // namespace

void taxScreen(Game& game) {
  GameState& s = game.state;
  Console& con = game.console;
  redraw(game);
  for (;;) {
    const std::string k = con.nextKey();
    if (k == key::Up) {
      s.taxMenuChoice = rowAbove(s.taxMenuChoice, 3);
    } else if (k == key::Down) {
      s.taxMenuChoice = rowBelow(s.taxMenuChoice, 3);
    } else if (k == key::Left || k == key::Right) {
      float& value = s.*kTaxRows[static_cast<int>(s.taxMenuChoice)].value;
      // The same limits serve the three fields: 0 stays 0 on Left and 100 stays 100 on Right.
      if (k == key::Left && value > 0) value -= 1;
      if (k == key::Right && value < 100) value += 1;
    } else if (k == key::Esc) {
      return;
    } else {
      // Other keys change nothing, so the redraw is skipped.
      continue;
    }
    redraw(game);
  }
}
