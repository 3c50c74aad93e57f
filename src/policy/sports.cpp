#include "policy/sports.h"

#include <string>
#include <string_view>

#include "shell/cp437.h"
#include "shell/game.h"
#include "shell/menu.h"

namespace {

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
    {"Jalkapallo", "Jalkapallon maailman cup...", 71, "4000000 euroa", 4000000, 8,
     "Järjestit jalkapallon maailman Cupin."_cp, "Turnaus onnistui loistavasti!!!",
     "Turnaus oli totaalinen fiasko!!!"},
    {"Tennis", "Epäviralliset Suomen avoimet..."_cp, 71, "1000000 euroa", 1000000, 2,
     "Järjestit tenniksen Suomen avoimet."_cp, "Turnaus meni nappiin!!!", "Turnaus meni penkin alle!!!"},
    {"Murmelipallo", "Järjestät vielä vähän tuntemattoman murmelipallon kutsuturnauksen..."_cp, 71,
     " 500000 euroa", 500000, 1, "Järjestit murmelipallon kutsuturnauksen."_cp,
     "Turnaus onnistui totaalisesti!!!", "Turnaus oli aivan kädestä!!!"_cp},
    {"Jääkiekko"_cp, "Pökkylä Hockey Festival..."_cp, 71, "8000000 euroa", 8000000, 16,
     "Järjestit Pökkylä Hockey Fetivaliin."_cp, "Turnaus onnistui!!!", "Turnausta haukuttiin!!!"},
    {"Koripallo", "Hyväntekeväisyys turnaus Suomi VS NBA."_cp, 72, "2000000 euroa", 2000000, 4,
     "Järjestit koripallo turneen."_cp, "Turnausta kehuttiin kaikkialta!!!", "Turnaus oli viikon floppi!!!"},
    {"Salibandy", "Week of Slibandy.", 71, "1000000 euroa", 1000000, 2, "Järjestit salibandy kisat."_cp,
     "Turnaus oli viikon uutispommi!!!", "Turnaus meni päin 'pyllyä'!!!"_cp},
}});

std::string field(std::string_view text, std::size_t width) {
  std::string line(text);
  if (line.size() < width) line.append(width - line.size(), ' ');
  return line;
}

void drawMenu(Game& game) {
  GameState& s = game.state;
  Console& con = game.console;
  const Tournament& t = kTournaments[static_cast<int>(s.sportsMenuChoice)];
  con.setColor(7);
  con.locate(15, 1);
  con.printText(field(t.description, t.descriptionWidth), LineEnd::Semicolon);
  con.locate(16, 1);
  con.printText(field(t.costText, 13), LineEnd::Semicolon);
  for (int n = 1; n <= 6; ++n) {
    con.setColor(n == s.sportsMenuChoice ? 7 : 8);
    con.locate(7 + n, 1);
    con.printText(kTournaments[n].label, LineEnd::Semicolon);
  }
}

void redraw(Game& game) {
  Console& con = game.console;
  beginScreen(con, "NUOLET | ENTER | ESC");
  con.setColor(14);
  con.printText("Rahaa", LineEnd::Semicolon);
  con.printNumber(game.state.balance, LineEnd::Semicolon);
  con.printText("euroa käytösä."_cp);
  con.setColor(7);
  con.printText("Voit järjestää erilaisia urheilukisoja."_cp);
  con.printText("Kisojen onnistuminen nostaa taloutta sekä kansalaisten tyytyväisyytä."_cp);
  con.printText("Jos taas kisat eivät onnistu niin..."_cp);
  con.printText("Kisojen järjestäminen ei tietenkään ole ilmaista..."_cp);
  con.printText("Valittavissa ovat nämä:"_cp);
  drawMenu(game);
}

void attempt(Game& game, const Tournament& t) {
  GameState& s = game.state;
  Console& con = game.console;
  if (s.balance < t.cost) {
    con.setColor(4);
    con.locate(17, 1);
    con.printText("Ja millähän rahalla saanen kysyä!!"_cp);
    con.waitKey();
    return;
  }
  con.setColor(2);
  con.locate(17, 1);
  con.printText(t.held);
  s.balance -= t.cost;
  con.reseedFromClock();
  const int r = static_cast<int>(floorOf(con.randomUnit() * 5.0)) + 1;
  if (r >= 2) {
    con.setColor(14);
    con.printText(t.success);
    s.satisfactionPct += t.weight;
    s.economyPct += t.weight;
  } else {
    con.setColor(4);
    con.printText(t.failure);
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
      redraw(game);
      continue;
    } else if (k == key::Esc) {
      return;
    }
    drawMenu(game);
  }
}
