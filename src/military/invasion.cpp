/*
 * Lets countries at war with the player strike one after another, until the limit on strikes or on
 * random picks is reached, or after a single round when warCount is 0. Each round draws a force
 * and a country; if that country is at war, the force is taken off the soldiers and weighed
 * against the defence counted beforehand. A defence that fails leads to gameOverScreen, which does
 * not come back, so the loop goes on only after a win.
 */
#include "military/invasion.h"

#include "core/cp437.h"
#include "core/game.h"
#include "core/translation.h"
#include "extras/leaving.h"

namespace {

constexpr int kMostAttacks = 5;
// This bounds the search: a lone enemy cannot strike twice, so after its attack only this limit
// ends the loop.
constexpr int kMostPicks = 50;

}  // namespace

void enemyInvasion(Game& game) {
  GameState& s = game.state;
  Console& con = game.console;
  // The draws go on from the news step's seed.
  con.setColor(12);
  int picks = 0;
  int attacks = 0;
  int lastPicked = 0;
  int lastAttacker = 0;
  for (;;) {
    // Counted afresh each round because a strike shrinks the army: 50 per cent of 10000 is 5000,
    // but 4500 after a force of 1000.
    s.defenceReadySoldiers = single(floorOf(s.defenceReadyPct * s.soldiers / 100));
    const int attacksBefore = attacks;
    const float force = single(floorOf(con.randomUnit() * 2900.0) + 100);

    int c = 0;
    for (;;) {
      if (picks > kMostPicks) return;
      c = static_cast<int>(floorOf(con.randomUnit() * 15.0 + 1));
      // A country drawn twice running is drawn again without using up a pick.
      if (c == lastPicked) continue;
      lastPicked = c;
      ++picks;
      // Nobody strikes twice in a row.
      if (c != lastAttacker) break;
    }

    if (s.countryStatus[c] == CountryStatus::AtWar) {
      con.printText(translate(s.countryName[c]), LineEnd::Semicolon);
      con.printText(TR(" hyökkää maahasi"), LineEnd::Semicolon);
      con.printNumber(force, LineEnd::Semicolon);
      con.printText(TRP("sotilaalla...", force));
      // A country's name is at most 23 columns, a force " 3000 ".
      LINE_FITS(1, 23, " hyökkää maahasi", 6, "sotilaalla...");
      ++attacks;
      // The army loses the whole force whether or not the defence holds.
      s.soldiers -= force;
      lastAttacker = c;
    }

    if (attacks != attacksBefore) {
      // The defence was counted before this force fell on the soldiers.
      const bool holds = double(s.defenceReadySoldiers) * s.soldierFitnessPct / 10 >= force;
      con.printNumber(s.defenceReadySoldiers, LineEnd::Semicolon);
      con.printText(TRP("sotilastasi kohtaa", s.defenceReadySoldiers), LineEnd::Semicolon);
      con.printNumber(force, LineEnd::Semicolon);
      con.printText(TRP(" sotilasta ja ", force), LineEnd::Semicolon);
      // The verb agrees with the defenders.
      con.printText(holds ? TRP("voittaa", s.defenceReadySoldiers) : TRP("häviää", s.defenceReadySoldiers),
                    LineEnd::Semicolon);
      con.printText("...");
      LINE_FITS(1, 14, "sotilastasi kohtaa", 6, " sotilasta ja ", "voittaa", "...");
      LINE_FITS(1, 14, "sotilastasi kohtaa", 6, " sotilasta ja ", "häviää", "...");
      if (!holds) gameOverScreen(game);
      con.waitKey();
    }

    if (s.warCount == 0 || attacks == kMostAttacks) return;
  }
}

void gameOverScreen(Game& game) {
  Console& con = game.console;
  con.setColor(7);
  con.printText(TR("Puolustuksessasi oli liian vähän väkeä ja vastustajan sotilaat rynnivät läpi"));
  con.printText(TR("tuhoten kaiken tiellä olevan. Lopulta he saapuivat salaiseen piiloosi"));
  con.printText(TR("Pökkylälle. Kuului vain pum ja sinua ei enää ole..."));
  con.waitKey();
  con.setColor(4);
  con.printText(TR("                                 GAME OVER !"));
  con.setColor(8);
  con.printText("Better luck next time...");
  con.waitKey();
  // This function is declared noreturn, so leavingScreen must not return either.
  leavingScreen(game);
}
