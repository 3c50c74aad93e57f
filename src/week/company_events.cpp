/*
 * Picks one item from a fixed list of business news about one week in four and applies it to the
 * game state. One random draw decides whether there is company news at all; a second, scaled by
 * the sum of the five support levels, chooses the item. The item is printed, may rename the two
 * biggest companies, and moves the economy and the count of big companies by the same amount. The
 * random news and the invasion step follow either way.
 */
#include "week/company_events.h"

#include <iterator>
#include <string_view>

#include "core/cp437.h"
#include "core/game.h"
#include "core/translation.h"
#include "week/news_events.h"

namespace {

// How an item changes the names of the two biggest companies.
enum class Names {
  Keep,
  NewBiggest,        // second <- biggest; biggest <- name
  SecondTakesOver,   // biggest <- second: the two are now the same
  NewSecond,         // second <- name (may be empty)
};

// lineCount must match the texts given in lines. name is read for NewBiggest and NewSecond and
// ignored for the other two changes.
struct CompanyEvent {
  std::string_view lines[2];  // the first lineCount are printed
  int lineCount;
  Names names;
  std::string_view name;
  float effect;  // on the economy and on the count of big companies alike
};

// lines, line count, name change, name, effect. The bad news come first, so
// the draw reaches the good ones only with enough support.
constexpr CompanyEvent kEvents[] = {
    {{TR_NOOP("Maastasi muuttaa suuri yritys Japaniin. Taloutesi laskee.")}, 1, Names::Keep, "", -1},
    {{TR_NOOP("Maasi neljänneksi suurin yritys ajautuu konkurssiin. Talous laskee.")}, 1, Names::Keep, "", -1},
    {{TR_NOOP("Maahasi muuttaa suuri Saksalainen autonvalmistaja. Se nostaa talouttasi.")}, 1, Names::NewBiggest,
     "Bercedes Menz", +1},
    {{TR_NOOP("FartNacker software päättää yllättäen investoidakin Australiaan, eikä maahasi.")}, 1, Names::Keep, "", -1},
    {{TR_NOOP("Maasi ehdottomasti suurin lentokoneitten valmistaja menee konkurssiin.")}, 1, Names::Keep, "", -1},
    {{TR_NOOP("Durivaza investoi uusiin AMT:n prosessoreihin ja nousee maasi suurimmaksi"), TR_NOOP("yritykseksi.")}, 2,
     Names::NewBiggest, "Durivaza", +1},
    {{TR_NOOP("FartNacker software laajentaa tuotantoaan ja nousee maasi suurimmaksi"), TR_NOOP("yritykseksi.")}, 2,
     Names::NewBiggest, "FartNacker soft", +1},
    {{TR_NOOP("Kenraali Rambutan kaappaa maasi suurimman yrityksen kotimaahansa Bananistaniin.")}, 1,
     Names::SecondTakesOver, "", -1},
    {{TR_NOOP("Mokia laajentaa tuotantoaan ja nousee kiistatta suurimmaksi yritykseksi.")}, 1, Names::NewBiggest, "Mokia",
     +1},
    {{TR_NOOP("Rimpsu soft tuplaa tuotansonsa ja nousee maan suurimmaksi yhtiöksi.")}, 1, Names::NewBiggest,
     "Rimpsu soft", +1},
    {{TR_NOOP("Maasi seitsemänneksi suurin yritys kaatuu...")}, 1, Names::Keep, "", -1},
    {{TR_NOOP("Rimpsu soft saa loistavat tilaukset ulkomailta.")}, 1, Names::Keep, "", +1},
    {{TR_NOOP("Länkipohjan suurin nakkikioski ajautuu konkurssiin...")}, 1, Names::SecondTakesOver, "", -1},
    {{TR_NOOP("UPM Sata triplaa tuotansonsa ja nousee maan toiseksi suurimmaksi yhtiöksi.")}, 1, Names::NewSecond,
     "UPM Sata", +1},
    {{TR_NOOP("Kymenlaakson Jäte Oy saa myytyä jätettä Algeriaan ja nousee maan suurimmaksi"), TR_NOOP("yritykseksi.")}, 2,
     Names::NewBiggest, TRW(20, "Kymenlaakson Jäte Oy"), +1},
    {{TR_NOOP("AMT laajentaa tuotantoaan Suomessa ja nousee maan suurimmaksi yritykseksi.")}, 1, Names::NewBiggest, "AMT",
     +1},
    {{TR_NOOP("Maasi toiseksi suurimman yrityksen osakkeiden kurssi kääntyy laskuun.")}, 1, Names::NewSecond, "", -1},
    {{"", TR_NOOP("Rimpsu soft tekee pientä viilausta tehtaissaan...")}, 2, Names::Keep, "", +1},
    {{TR_NOOP("Maasi suurimmaksi yritykseksi nousee Redu Zadav.")}, 1, Names::NewBiggest, "Redu Zadav", +1},
    {{TR_NOOP("Elektroniikkajätti Ding Dong Tronics investoi Suomeen... kokonaista viisi euroa.")}, 1, Names::Keep, "",
     +1},
};
constexpr int kEventCount = static_cast<int>(std::size(kEvents));

void happen(GameState& s, Console& con, const CompanyEvent& e) {
  for (int k = 0; k < e.lineCount; ++k) con.printText(translate(e.lines[k]));
  switch (e.names) {
    case Names::Keep:
      break;
    case Names::NewBiggest:
      // The old biggest company has to move down before its name is overwritten. If the item names
      // the company that is already biggest, both names end up equal, and tidy() in the game
      // screen then picks another second.
      s.secondCompany = s.biggestCompany;
      s.biggestCompany = e.name;
      break;
    case Names::SecondTakesOver:
      s.biggestCompany = s.secondCompany;
      break;
    case Names::NewSecond:
      s.secondCompany = e.name;
      break;
  }
  s.economyPct = single(double(s.economyPct) + e.effect);
  // Nothing is clamped here. The count can drop below zero, and gameScreen() raises it to 0 before
  // the panel is drawn.
  s.bigCompanies = single(double(s.bigCompanies) + e.effect);
}

}  // namespace

int companyEventCount() { return kEventCount; }

// Each 7.5 points of draw times support move one item down the list. A draw of 0.5 with a sum of
// 60 gives 30 / 7.5 = 4, so item 5; with a sum of 0 it is item 1 whatever the draw. Draws stay
// below 1, so a sum of 150 is the largest that keeps within the 20 items.
int companyEventReached(float draw, double supportSum) {
  return static_cast<int>(floorOf(draw * supportSum / 7.5)) + 1;
}

void showCompanyEvent(Game& game, int h) {
  // Levels beyond their range (a doctored save) reach past the list: no news then.
  if (h >= 1 && h <= kEventCount) happen(game.state, game.console, kEvents[h - 1]);
}

void companyNews(Game& game) {
  GameState& s = game.state;
  Console& con = game.console;
  con.setColor(7);
  con.reseedFromClock();
  // The draw becomes 1..4 and only 3 brings news, that is a unit draw from 0.5 up to but not
  // including 0.75.
  const bool companyWeek = floorOf(con.randomUnit() * 4.0) + 1 == 3;
  if (!companyWeek) return;
  double support = 0;
  for (int k = 1; k <= 5; ++k) support += s.supportLevel[k];
  showCompanyEvent(game, companyEventReached(con.randomUnit(), support));
  con.waitKey();
}

void companyEvents(Game& game) {
  companyNews(game);
  newsEvents(game);
}
