/*
 * Applies the rules that punish or reward the state the week's report left behind, then starts the
 * company and random news. Each rule reads the game state, prints its message, changes the state
 * and waits for a key, or does nothing when its condition is not met. The order counts, since
 * earlier rules change what later ones test: soldiers sent home join the population before the
 * room for it is checked. Very low satisfaction leads to the leaving screen at the end.
 */
#include "week/weekly_consequences.h"

#include <string>

#include "core/cp437.h"
#include "core/game.h"
#include "core/translation.h"
#include "extras/leaving.h"
#include "week/company_events.h"

namespace {

// A message line with a number between its two texts.
void numberLine(Console& con, std::string_view before, float value, std::string_view after) {
  con.printText(before, LineEnd::Semicolon);
  con.printNumber(value, LineEnd::Semicolon);
  con.printText(after);
}

void sendArmyHome(Game& game) {
  GameState& s = game.state;
  Console& con = game.console;
  // weekReport() takes the upkeep from this account without a limit, so a negative value means the
  // pay ran out. The debt is forgiven by setting the account to 0 below.
  if (!(s.weaponsAccount < 0)) return;
  con.printText(TR("Sinulla on liikaa sotilaita! Rahasi ei riitä heidän ylläpitoon."));
  con.printText(TR("Hallitus päättää kotiuttaa kaikki sotilaat!"));
  // The recruits in training were never counted out of the people.
  s.population += s.soldiers;
  s.soldiers = 0;
  s.trainees = 0;
  s.trainingWeek = 0;
  con.waitKey();
  s.weaponsAccount = 0;
}

void askForMembers(Game& game) {
  GameState& s = game.state;
  Console& con = game.console;
  // Only a clear yes or no leaves the loop; any other answer repeats the whole question. A yes
  // adds one member free of charge, a no costs 10000 and leaves the seats empty for the next rule.
  while (s.mpCount < 1) {
    con.printText(TR("Sinulla ei ole kansanedustajia!"));
    con.printText(TR("Hallitus kehottaa sinua hankkimaan niitä:)"));
    con.printText(TR("Haluatko yhden kansanedustajan ? (k/e) Mikäli et, menetät rahaa mafialle."));
    const std::string answer = con.inputLine("???");
    if (isYes(answer)) {
      s.mpCount = single(s.mpCount + 1.0);
      return;
    }
    if (isNo(answer)) {
      s.balance -= 10000;
      return;
    }
  }
}

void crooksInEmptySeats(Game& game) {
  GameState& s = game.state;
  Console& con = game.console;
  con.reseedFromClock();
  // Stays 1 when there are no members, so the division below is never by zero.
  float seatDivisor = 1;
  if (s.mpCount < 1)
    s.mpCount = 0;
  else
    seatDivisor = s.mpCount;
  const float fraudLoss = single(floorOf(con.randomUnit() * 100000.0) + 100000);
  // Each building level holds ten seats. Level 4 with 30 members gives 40 / 30, above 1, and the
  // robbery happens; with 40 members it is exactly 1 and nothing is lost. The loss itself lies
  // between 100000 and 199999.
  if (!(double(s.buildingLevel) * 10 / seatDivisor > 1)) return;
  con.printText(TR("Eduskuntatalosi ei ole täynnä!"));
  con.printText(TR("Vapaan paikat täyttyvät kansanedustajiksi tekeytyneistä roistoista."));
  con.printText(TR("He ryöstävät sinulta rahaa."));
  numberLine(con, TR("Tälläkin viikolla meni peräti"), fraudLoss, TRP("euroa.", fraudLoss));
  LINE_FITS(1, "Tälläkin viikolla meni peräti", 14, "euroa.");
  s.balance -= fraudLoss;
  con.waitKey();
}

void sendPeopleAbroad(Game& game) {
  GameState& s = game.state;
  Console& con = game.console;
  // Each building level has room for ten million people. Anyone above that is removed outright, so
  // 23000000 people at level 2 become 20000000.
  const double room = double(s.buildingLevel) * 10000000;
  if (!(s.population > room)) return;
  con.printText(TR("Sinulla on liikaa asukkaita/liian vähän kansan edustajia."));
  con.printText(TR("Eduskunta ei ehdi käsittelemään kaikkia kansalaisten ongelmia."));
  con.printText(TR("Ainut mahdollisuus on pakottaa ihmisiä muuttamaan ulkomaille."));
  con.waitKey();
  s.population = room;
}

void finishEnlargement(Game& game) {
  GameState& s = game.state;
  Console& con = game.console;
  bool enlarged = false;
  // Counts only while a proposal is on. Starting from 0, the third weekly call completes the work;
  // resetting both fields afterwards lets a new proposal start from the beginning.
  if (s.buildingProposal == "on") s.buildingProposalWeeks = single(s.buildingProposalWeeks + 1.0);
  if (s.buildingProposalWeeks == 3) {
    s.balance -= 100000;
    enlarged = true;
    con.printText(TR("Eduskutatalo on laajentunut. Se maksoi 100000 euroa."));
    s.buildingLevel = single(s.buildingLevel + 1.0);
    con.waitKey();
    s.buildingProposalWeeks = 0;
    s.buildingProposal.clear();
  }
  // The news of a bigger house stays up for a second key.
  if (enlarged) con.waitKey();
}

void runCamps(Game& game) {
  GameState& s = game.state;
  Console& con = game.console;
  con.reseedFromClock();
  // One gain of 1..25 is drawn for the week and shared: if a booked camp and the automatic one
  // both run, it is added twice and 200000 is paid. The cap at 100 comes after both.
  const float campGain = single(floorOf(con.randomUnit() * 25.0 + 1));
  const auto camp = [&] {
    con.printText(TR("Sotilaasi olivat viikon leirillä ja heidän kuntonsa nousi."));
    s.balance -= 100000;
    s.soldierFitnessPct = single(double(s.soldierFitnessPct) + campGain);
    con.waitKey();
    s.fitnessCampBooked.clear();
  };
  if (s.fitnessCampBooked == "on") camp();
  if (s.autoFitnessCamp == 1) camp();
  if (s.soldierFitnessPct > 100) s.soldierFitnessPct = 100;
}

void finishTraining(Game& game) {
  GameState& s = game.state;
  Console& con = game.console;
  // Zero means nobody is in training, so the counter must be above 0 to move. A course that starts
  // at 1 reaches 5 on the fourth call, when the recruits become soldiers.
  if (s.trainingWeek > 0) s.trainingWeek = single(s.trainingWeek + 1.0);
  if (s.trainingWeek != 5) return;
  numberLine(con, TR("Armeijan läpi käyneet"), s.trainees,
             TRP("sotilasta ovat nyt armeijan käytössä.", s.trainees));
  LINE_FITS(1, "Armeijan läpi käyneet", 14, "sotilasta ovat nyt armeijan käytössä.");
  s.soldiers += s.trainees;
  con.waitKey();
  s.trainees = 0;
  s.trainingWeek = 0;
}

void riotsAndWarnings(Game& game) {
  GameState& s = game.state;
  Console& con = game.console;
  con.reseedFromClock();
  const float riotDamage = single(floorOf(con.randomUnit() * 100000.0) + 1);
  // The limits overlap: below -10 the player pays for the damage, 1 to 100000, and also gets the
  // last warning.
  if (s.satisfactionPct < 0) {
    con.printText(TR("Kansalaiset ovat osoittaneet ahkerasti mieltään viime viikolla."));
    con.printText(TR("Mielenosoituksissa on hajoitettu paljon ikkunoita ja katulamppuja."));
    numberLine(con, TR("Sinä joudut korvaamaan osan,"), riotDamage, TRP("euroa, ja sillee...", riotDamage));
    LINE_FITS(1, "Sinä joudut korvaamaan osan,", 14, "euroa, ja sillee...");
    s.balance -= riotDamage;
    con.waitKey();
  }
  if (s.taxRate > 15) {
    con.printText(TR("Kansa anoo polvillaan: laske veroja, tai kohta syödään taas pettuleipää!"));
    con.waitKey();
  }
  if (s.satisfactionPct < -10) {
    con.printText(TR("Kasalaisit kapinoivat todella, sinuakin yritetään murhata..."));
    con.printText(TR("On suositeltavaa tehdä jotakin tai sinut todella tapetaan!"));
    con.waitKey();
  }
}

void emptyWeaponsSurplus(Game& game) {
  GameState& s = game.state;
  Console& con = game.console;
  if (!(s.weaponsAccount > 10000000)) return;
  con.printText(TR("Asetililläsi on hirvittävästi rahaa!!"));
  con.printText(TR("Puolustusministeri päättää siirtää ne sinun tilillesi."));
  // Ten million stays on the account and the rest moves: from 12500000 the balance gains 2500000.
  // The balance is computed before the account is reset, as it needs the old amount.
  s.balance = s.weaponsAccount - 10000000 + s.balance;
  con.waitKey();
  s.weaponsAccount = 10000000;
}

}  // namespace

void weeklyRules(Game& game) {
  Console& con = game.console;
  con.clear();
  con.setColor(4);
  sendArmyHome(game);
  // Has to come before crooksInEmptySeats(), so that a member accepted here already counts as a
  // filled seat.
  askForMembers(game);
  crooksInEmptySeats(game);
  sendPeopleAbroad(game);
  con.setColor(9);
  finishEnlargement(game);
  runCamps(game);
  finishTraining(game);
  riotsAndWarnings(game);
  emptyWeaponsSurplus(game);
  // Tested last, after all the rules have had their effect and shown their messages.
  if (game.state.satisfactionPct < -50) leavingScreen(game);
}

void weeklyConsequences(Game& game) {
  weeklyRules(game);
  companyEvents(game);
}
