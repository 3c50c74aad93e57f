/*
 * Lets the player pay for one of six tournaments and gamble on how it turns out. sportsScreen
 * draws the page, then loops: arrows move sportsMenuChoice, Enter hands the chosen table entry to
 * attempt, Esc returns. attempt checks the balance, takes the cost, draws a random number and
 * moves satisfaction and economy up or down by the entry's weight. drawMenu repaints just the
 * choices and the description, while redraw also prints the balance.
 */
#include "policy/sports.h"

#include <string>
#include <string_view>

#include "core/cp437.h"
#include "core/game.h"
#include "core/menu.h"
#include "core/translation.h"

namespace {

// One entry drives both the menu and the outcome. In the table the weight comes to 2 points per
// million of cost: 500000 gives 1, 8000000 gives 16. costText is what the player reads and cost is
// what is charged, so a new price has to go into both.
struct Tournament {
  std::string_view label;
  std::string_view description;  // row 15
  std::size_t descriptionWidth;  // padded so the previous one leaves no trace
  std::string_view costText;     // row 16, 13 characters
  double cost;                   // euros
  float weight;                  // satisfaction and economy, up or down
  std::string_view held;         // row 17
  std::string_view success;      // row 18
  std::string_view failure;      // row 18
};

// label, description, its width, cost text, cost, weight, held, success, failure
const OneBased<Tournament, 6> kTournaments({{
    {TR_NOOP("Jalkapallo"), TRW(71, "Jalkapallon maailman cup..."), 71, TRW(13, "4000000 euroa"), 4000000, 8,
     TR_NOOP("Järjestit jalkapallon maailman Cupin."), TR_NOOP("Turnaus onnistui loistavasti!!!"),
     TR_NOOP("Turnaus oli totaalinen fiasko!!!")},
    {TR_NOOP("Tennis"), TRW(71, "Epäviralliset Suomen avoimet..."), 71, TRW(13, "1000000 euroa"), 1000000, 2,
     TR_NOOP("Järjestit tenniksen Suomen avoimet."), TR_NOOP("Turnaus meni nappiin!!!"), TR_NOOP("Turnaus meni penkin alle!!!")},
    {TR_NOOP("Murmelipallo"), TRW(71, "Järjestät vielä vähän tuntemattoman murmelipallon kutsuturnauksen..."), 71,
     TRW(13, " 500000 euroa"), 500000, 1, TR_NOOP("Järjestit murmelipallon kutsuturnauksen."),
     TR_NOOP("Turnaus onnistui totaalisesti!!!"), TR_NOOP("Turnaus oli aivan kädestä!!!")},
    {TR_NOOP("Jääkiekko"), TRW(71, "Pökkylä Hockey Festival..."), 71, TRW(13, "8000000 euroa"), 8000000, 16,
     TR_NOOP("Järjestit Pökkylä Hockey Fetivaliin."), TR_NOOP("Turnaus onnistui!!!"), TR_NOOP("Turnausta haukuttiin!!!")},
    {TR_NOOP("Koripallo"), TRW(72, "Hyväntekeväisyys turnaus Suomi VS NBA."), 72, TRW(13, "2000000 euroa"), 2000000, 4,
     TR_NOOP("Järjestit koripallo turneen."), TR_NOOP("Turnausta kehuttiin kaikkialta!!!"), TR_NOOP("Turnaus oli viikon floppi!!!")},
    {TR_NOOP("Salibandy"), TRW(71, "Week of Slibandy."), 71, TRW(13, "1000000 euroa"), 1000000, 2, TR_NOOP("Järjestit salibandy kisat."),
     TR_NOOP("Turnaus oli viikon uutispommi!!!"), TR_NOOP("Turnaus meni päin 'pyllyä'!!!")},
}});

// Paints over what is already there, which is why description and cost are padded to a fixed
// width. The six names take rows 8 to 13, and rows 15 and 16 follow the selection.
// sportsMenuChoice has to be 1 to 6 here, because it indexes the table directly.
void drawMenu(Game& game) {
  GameState& s = game.state;
  Console& con = game.console;
  const Tournament& t = kTournaments[static_cast<int>(s.sportsMenuChoice)];
  con.setColor(7);
  con.locate(15, 1);
  con.printText(padded(translate(t.description), t.descriptionWidth), LineEnd::Semicolon);
  con.locate(16, 1);
  con.printText(padded(translate(t.costText), 13), LineEnd::Semicolon);
  for (int n = 1; n <= 6; ++n) {
    con.locate(7 + n, 1);
    printMenuRow(con, translate(kTournaments[n].label), n == s.sportsMenuChoice, LineEnd::Semicolon);
  }
  con.offerMenu({.firstRow = 8,
                 .count = 6,
                 .column = 1,
                 .width = 40,
                 .chosen = static_cast<int>(s.sportsMenuChoice),
                 .enter = true});
}

void redraw(Game& game) {
  Console& con = game.console;
  beginScreen(con, TR("NUOLET | ENTER | ESC"));
  con.setColor(14);
  con.printText(TR("Rahaa"), LineEnd::Semicolon);
  con.printNumber(game.state.balance, LineEnd::Semicolon);
  con.printText(TRP("euroa käytösä.", game.state.balance));
  LINE_FITS(1, "Rahaa", 18, "euroa käytösä.");
  con.setColor(7);
  con.printText(TR("Voit järjestää erilaisia urheilukisoja."));
  con.printText(TR("Kisojen onnistuminen nostaa taloutta sekä kansalaisten tyytyväisyytä."));
  con.printText(TR("Jos taas kisat eivät onnistu niin..."));
  con.printText(TR("Kisojen järjestäminen ei tietenkään ole ilmaista..."));
  con.printText(TR("Valittavissa ovat nämä:"));
  drawMenu(game);
}

void attempt(Game& game, const Tournament& t) {
  GameState& s = game.state;
  Console& con = game.console;
  // A balance equal to the cost is enough. On refusal nothing has been charged yet, so the early
  // return leaves balance, satisfaction and economy unchanged.
  if (s.balance < t.cost) {
    con.setColor(4);
    con.locate(17, 1);
    con.printText(TR("Ja millähän rahalla saanen kysyä!!"));
    con.waitKey();
    return;
  }
  con.setColor(2);
  con.locate(17, 1);
  con.printText(translate(t.held));
  // Charged before the draw, so the cost is gone whether the tournament succeeds or fails.
  s.balance -= t.cost;
  con.reseedFromClock();
  // A draw of 0.1 gives 0.5, floored to 0, so r is 1 and the tournament fails; 0.3 gives 1.5,
  // floored to 1, so r is 2 and it succeeds. Draws below 0.2 fail, about one in five if they are
  // spread evenly between 0 and 1.
  const int r = static_cast<int>(floorOf(con.randomUnit() * 5.0)) + 1;
  if (r >= 2) {
    con.setColor(14);
    con.printText(translate(t.success));
    s.satisfactionPct += t.weight;
    s.economyPct += t.weight;
  } else {
    con.setColor(4);
    con.printText(translate(t.failure));
    // Failure costs as many points as success would have added: with weight 8, 50 becomes 42
    // instead of 58.
    s.satisfactionPct -= t.weight;
    s.economyPct -= t.weight;
  }
  con.setColor(7);
  con.waitKey();
}

}  // namespace

void sportsScreen(Game& game) {
  GameState& s = game.state;
  Console& con = game.console;
  redraw(game);
  for (;;) {
    const std::string k = con.nextKey();
    if (k == key::Up) {
      s.sportsMenuChoice = rowAbove(s.sportsMenuChoice, 6);
    } else if (k == key::Down) {
      s.sportsMenuChoice = rowBelow(s.sportsMenuChoice, 6);
    } else if (k == key::Enter) {
      attempt(game, kTournaments[static_cast<int>(s.sportsMenuChoice)]);
      // The balance at the top may have changed, and only redraw prints it. It ends by calling
      // drawMenu, so continue skips the second call below.
      redraw(game);
      continue;
    } else if (k == key::Esc) {
      return;
    }
    drawMenu(game);
  }
}
