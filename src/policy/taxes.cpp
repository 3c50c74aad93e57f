#include "policy/taxes.h"

#include <string>
#include <string_view>
#include <vector>

#include "shell/cp437.h"
#include "shell/game.h"
#include "shell/translation.h"
#include "shell/menu.h"

namespace {

// Each help line fills its row to column 79, so a shorter text replaces a
// longer one without leftovers.
std::string field(std::string_view text, std::size_t width = 79) {
  std::string line(text);
  if (line.size() < width) line.append(width - line.size(), ' ');
  return line;
}

struct TaxRow {
  std::string_view label;  // padded to 23
  float GameState::*value;
  std::string_view unit;
};

// label, value, unit
const OneBased<TaxRow, 3> kTaxRows({{
    {TR_NOOP("Veroprosentti on       "), &GameState::taxRate, TR_NOOP(".")},
    {TR_NOOP("Tullimaksu/lasti       "), &GameState::customsFee, TR_NOOP("euroa")},
    {TR_NOOP("Lapsilisät             "), &GameState::childAllowance, TR_NOOP("senttiä/lapsi")},
}});

void drawHelp(Console& con, int row) {
  switch (row) {
    case 1:
      con.printText(field(TR("Veroprosentti on juuri se mikä sen pitäisikin olla. Paitsi että maassamme")));
      con.printText(field(TR("jokainen maksaa vain korkeintaan yhden euron viikossa veroa.")));
      // This one is two blanks longer inside and has no padding after it.
      con.printText(TR("Kaikki saavat muuten rahansa puhtaana käteen ja veroja maksetaan vain  yhdestä"));
      con.printText(field(TR("eurosta. Kaikki on muutenkin halvempaa.")));
      break;
    case 2:
      con.printText(field(TR("Mitä suurempaa osaa pyydät tullilastista sitä vähemmän lasteja tulee.")));
      con.printText(field(TR("Mutta toisaalta jos pyydät vähän, saat vähän.")));
      break;
    case 3:
      con.printText(field(TR("Lapsilisiä maksetaan lapsille jotka ovat 0-18 vuotiata. Mitä enemmän rahaa")));
      con.printText(field(TR("maksetaan sitä kannattavampaa on perheen perustaminen ja sitä enemmän tulee")));
      con.printText(field(TR("asukkaita.")));
      break;
  }
}

void redraw(Game& game) {
  GameState& s = game.state;
  Console& con = game.console;
  beginScreen(con, TR("NUOLET | ESC"));
  for (int r = 1; r <= 3; ++r) {
    con.setColor(r == s.taxMenuChoice ? 7 : 8);
    con.printText(translate(kTaxRows[r].label), LineEnd::Semicolon);
    con.printNumber(s.*kTaxRows[r].value, LineEnd::Semicolon);
    con.printText(translate(kTaxRows[r].unit));
  }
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
      if (k == key::Left && value > 0) value -= 1;
      if (k == key::Right && value < 100) value += 1;
    } else if (k == key::Esc) {
      return;
    } else {
      continue;
    }
    redraw(game);
  }
}
