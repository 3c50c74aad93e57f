/*
 * Sends attack-ready soldiers against one country and takes the losses off both sides at once; the
 * caller checks that the country is at war.
 */
#include "military/attack.h"

#include <cfloat>
#include <cmath>
#include <string>

#include "core/cp437.h"
#include "core/game.h"
#include "core/translation.h"

void attackCountry(Game& game, int target) {
  GameState& s = game.state;
  Console& con = game.console;

  s.attackReadySoldiers = static_cast<float>(floorOf(s.attackReadyPct * s.soldiers / 100));
  con.locate(15, 40);
  con.printText(TR("Hyökkäysvalmiita sotilaita"), LineEnd::Semicolon);
  con.printNumber(s.attackReadySoldiers, LineEnd::Newline);
  LINE_FITS(40, "Hyökkäysvalmiita sotilaita", 14);
  con.locate(16, 40);
  const double typed = parseNumber(con.inputLine(TR("Kunka monella hyökätään?")));
  if (std::fabs(typed) > FLT_MAX) fail("Overflow");
  float amount = static_cast<float>(typed);

  // Asking for more than are ready calls the attack off instead of sending everyone.
  if (amount > s.attackReadySoldiers) amount = 0;
  // A negative force would enlarge both armies: it cancels like 0 does.
  if (amount <= 0) return;

  // 5000 attackers take 5 off the country's army.
  const float enemyLoss = static_cast<float>(amount / 1000.0);
  // Unfit soldiers are all lost.
  float ownLoss = amount;
  if (s.soldierFitnessPct > 0) {
    // 1000 men lose 400 at 50 per cent fitness and 200 at 100; at 20 or below, all fall.
    ownLoss = static_cast<float>(amount * 20.0 / s.soldierFitnessPct);
    if (ownLoss > amount) ownLoss = amount;
  }
  // This may drop below zero; the war screen's fullRedraw then sets it to 0 and marks the country
  // conquered.
  s.countryArmy[target] = static_cast<float>(s.countryArmy[target] - enemyLoss);
  s.soldiers -= ownLoss;

  con.locate(17, 40);
  con.printText(TR("Hyökkäät"), LineEnd::Semicolon);
  con.printNumber(amount, LineEnd::Semicolon);
  con.printText(TRP("sotilaalla...", amount));
  LINE_FITS(40, "Hyökkäät", 14, "sotilaalla...");
  con.waitKey();
}
