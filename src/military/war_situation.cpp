/*
 * Runs the war screen, where arrow keys choose a country and a task and Enter carries the task out
 * on that country. warSituationScreen alternates between drawing and waiting for keys, and the
 * choices live in GameState, so they outlast the screen. fullRedraw does more than draw: it also
 * marks fallen countries as conquered and recounts wars and ready soldiers, so the effects of a
 * task are settled on the redraw that follows it. partialRedraw repaints what the arrows change
 * and has to come after fullRedraw, which leaves out the marker, the descriptions and the task
 * rows.
 */
#include "military/war_situation.h"

#include <string>
#include <string_view>

#include "core/cp437.h"
#include "core/game.h"
#include "core/menu.h"
#include "core/translation.h"
#include "military/attack.h"

namespace {

// task text, first description line, second description line
struct Task {
  std::string_view name;
  std::string_view line1;
  // Empty when one line is enough; row 18 then stays blank.
  std::string_view line2;
};

// The order is tied to kDeclareWar to kAttack below: a task's number less one is its index, so
// task 3 is kTasks[2], the propaganda. Moving or adding an entry means changing those constants
// and kTaskCount too.
constexpr Task kTasks[] = {
    {TRW(20, "Julista sota"), TRW(79, "Sodan julistus tarkoitta, että voit hyökätä maahan, mutta hekin voivat huökätä."), ""},
    {TRW(20, "Tee rauha"), TRW(79, "Mikäli et halua tapella jotain maata vastaan, niin tee rauha."),
     TRW(79, "Maksat vain sotakorvaukset joilla toinen sotapuoli nuoleee haavansa.")},
    {TRW(20, "Levitä propagandaa"), TRW(79, "Levität propagandaa, jossa Suomea kehutaan. Propaganda saattaa myös nostaa"),
     TRW(79, "vihollisen itsetuntoa joten...")},
    {TRW(20, "Hyökkää"), TRW(79, "Hyökkäät valittuun maahan."), ""},
};
constexpr int kTaskCount = 4;
constexpr int kDescriptionWidth = 79;

constexpr int kDeclareWar = 1;
constexpr int kMakePeace = 2;
constexpr int kPropaganda = 3;
constexpr int kAttack = 4;
constexpr double kPropagandaCost = 1000000;

// Its steps depend on their order: armies are checked first, wars are counted from the statuses
// this leaves, and names and figures are printed last.
void fullRedraw(Game& game) {
  GameState& s = game.state;
  Console& con = game.console;
  beginScreen(con, TR("NUOLET | ENTER | ESC"));
  for (int i = 1; i <= kCountries; ++i) {
    con.locate(i, 1);
    con.printNumber(static_cast<float>(i), LineEnd::Newline);
  }

  // A country whose army has fallen below one soldier is taken.
  for (int i = 1; i <= kCountries; ++i) {
    // An army of 3 that propaganda cut by 5 arrives here as -2 and leaves as 0, conquered. Done
    // after the count, a country just taken would still be listed as an enemy.
    if (s.countryArmy[i] < 1) {
      s.countryArmy[i] = 0;
      s.countryStatus[i] = CountryStatus::Conquered;
    }
  }
  int wars = 0;
  for (int i = 1; i <= kCountries; ++i)
    if (s.countryStatus[i] == CountryStatus::AtWar) ++wars;
  s.warCount = static_cast<float>(wars);

  for (int i = 1; i <= kCountries; ++i) {
    con.locate(i, 7);
    // The status value is itself the colour number, here and in the legend below, so renumbering
    // CountryStatus recolours the screen.
    con.setColor(static_cast<int>(s.countryStatus[i]));
    con.printText(translate(s.countryName[i]));
  }
  con.setColor(7);
  for (int i = 1; i <= kCountries; ++i) {
    con.locate(i, 30);
    con.printNumber(s.countryArmy[i], LineEnd::Newline);
  }

  // Rounded down to whole soldiers: 25 percent of 1010 is 252.5 and gives 252.
  s.attackReadySoldiers = static_cast<float>(floorOf(s.attackReadyPct * s.soldiers / 100));
  con.locate(1, 40);
  con.printText(TR("Propaganda rahaa "), LineEnd::Semicolon);
  con.printNumber(s.propagandaMoney, LineEnd::Newline);
  LINE_FITS(40, "Propaganda rahaa ", 14);
  con.locate(2, 40);
  con.printText(TR("Olet sodassa "), LineEnd::Semicolon);
  con.printNumber(s.warCount, LineEnd::Semicolon);
  con.printText(TRP(" maata vastaan.", s.warCount));
  LINE_FITS(40, "Olet sodassa ", 4, " maata vastaan.");
  con.locate(3, 40);
  con.printText(TR("Hyökkäysvalmiita sotilaita"), LineEnd::Semicolon);
  con.printNumber(s.attackReadySoldiers, LineEnd::Newline);
  LINE_FITS(40, "Hyökkäysvalmiita sotilaita", 14);
  con.setColor(static_cast<int>(CountryStatus::Neutral));
  con.locate(4, 40);
  con.printText(translate(TRW(16, "Neutraalit")));
  con.setColor(static_cast<int>(CountryStatus::AtWar));
  con.locate(5, 40);
  con.printText(translate(TRW(16, "Viholliset")));
  con.setColor(static_cast<int>(CountryStatus::Conquered));
  con.locate(6, 40);
  con.printText(translate(TRW(16, "Vallatut")));
  con.setColor(7);
  con.locate(20, 1);
  con.printText(TR("Sivunuolet valitsevat kohdemaan. "));
  con.locate(21, 1);
  con.printText(TR("Ylä- ja alanuoli valitsevat tehtävän."));
}

// Reads the state without changing it. The country and task choices must already be in range, from
// 1 to kCountries and 1 to kTaskCount, as they serve unchecked as a screen row and a table index.
void partialRedraw(Game& game) {
  const GameState& s = game.state;
  Console& con = game.console;
  const int target = static_cast<int>(s.warTargetChoice);
  // The neighbours wrap round the list, so a marker that jumped from the last country to the first
  // is erased as well.
  const int below = target == kCountries ? 1 : target + 1;
  const int above = target == 1 ? kCountries : target - 1;
  // The marker moves one row per key, so blanking both neighbours erases
  // where it was.
  con.setColor(2);
  con.locate(target, 5);
  con.printText("■"_cp, LineEnd::Semicolon);
  con.locate(below, 5);
  con.printText(" ", LineEnd::Semicolon);
  con.locate(above, 5);
  con.printText(" ", LineEnd::Semicolon);

  con.setColor(7);
  con.locate(18, 1);
  // Blanked first because a task without a second line prints nothing here, and the previous
  // task's text would remain.
  con.printText(std::string(kDescriptionWidth, ' '));
  const Task& task = kTasks[static_cast<int>(s.warTaskChoice) - 1];
  con.locate(17, 1);
  // Padding to the full width overwrites the tail of a longer description.
  con.printText(padded(translate(task.line1), kDescriptionWidth));
  if (!task.line2.empty()) {
    con.locate(18, 1);
    con.printText(padded(translate(task.line2), kDescriptionWidth));
  }

  for (int t = 1; t <= kTaskCount; ++t) {
    con.locate(4 + t, 60);
    printMenuRow(con, translate(kTasks[t - 1].name), t == s.warTaskChoice);
  }
  // The countries with their armies, left of the panel; the tasks act on
  // the chosen one.
  con.offerMenu({.firstRow = 1, .count = kCountries, .column = 1, .width = 39, .chosen = target, .sideways = true});
  // The rows offered must match those printed above: task t stands on row 4 + t, so the first is
  // row 5.
  con.offerMenu({.firstRow = 5,
                 .count = kTaskCount,
                 .column = 60,
                 .width = 20,
                 .chosen = static_cast<int>(s.warTaskChoice),
                 .enter = true});
}

// Ends a war if the enemy will talk and the player pays. The state stays as it was until the
// player says yes.
void makePeace(Game& game, int target) {
  GameState& s = game.state;
  Console& con = game.console;
  if (s.countryStatus[target] != CountryStatus::AtWar) {
    con.waitKey();
    return;
  }
  con.reseedFromClock();
  // A random unit of 0.5 gives 5 + 90 = 95: an army of 94 then refuses, while one of 95 goes on to
  // name its price.
  const double threshold = floorOf(con.randomUnit() * 10.0) + 90;
  con.locate(17, 1);
  con.setColor(4);
  if (s.countryArmy[target] < threshold) {
    con.locate(17, 1);
    con.printText(TR("He eivät suostu rauhaan..."));
    con.waitKey();
    return;
  }
  con.reseedFromClock();
  // Drawn once, before the question loop, so an unclear answer does not change the price. A random
  // unit of 0.5 gives 450000 + 100000 = 550000.
  const float indemnity = static_cast<float>(floorOf(con.randomUnit() * 900000.0) + 100000);
  for (;;) {
    con.locate(15, 50);
    // Clears columns 50 to 80 of the answer row, so that a rejected answer is gone when the
    // question is asked again.
    con.printText(std::string(31, ' '));
    con.setColor(7);
    con.locate(11, 50);
    con.printText(translate(TRW(30, "Sinua pyydetään maksamaan ")));
    con.locate(12, 50);
    con.printText(translate(TRW(30, "sotakorvauksia peräti ")));
    con.locate(13, 50);
    con.printNumber(indemnity, LineEnd::Semicolon);
    con.printText(translate(TRW(20, " euron veran!!!")));
    con.locate(14, 50);
    con.printText(translate(TRW(30, "Suostutko? (k/e)")));
    con.locate(15, 50);
    const std::string answer = con.inputLine("???");
    if (isYes(answer, Capital::Refused)) {
      // Paid even when the balance cannot carry it.
      s.balance -= indemnity;
      s.countryStatus[target] = CountryStatus::Neutral;
      // Peace also gives the country its starting army back, undoing its losses in the war.
      s.countryArmy[target] = initialCountryArmy(target);
      return;
    }
    // A no leaves the war going; an answer that is neither yes nor no asks again.
    if (isNo(answer, Capital::Refused)) return;
  }
}

void spreadPropaganda(Game& game, int target) {
  GameState& s = game.state;
  Console& con = game.console;
  con.setColor(7);
  if (s.propagandaMoney < kPropagandaCost) {
    con.locate(11, 60);
    con.printText(translate(TRW(21, "Homma maksaa 1000000.")));
    con.waitKey();
    return;
  }
  con.reseedFromClock();
  // A random unit of 0.35 gives 3 + 1 = 4 soldiers. The roll below is drawn apart from this, so
  // the size of the effect says nothing about its direction.
  const float effect = static_cast<float>(floorOf(con.randomUnit() * 10.0) + 1);
  const float roll = static_cast<float>(floorOf(con.randomUnit() * 20.0) + 1);
  if (s.countryStatus[target] != CountryStatus::AtWar) {
    con.setColor(7);
    con.locate(15, 60);
    con.printText(translate(TRW(21, "Et ole sodassa!")));
    con.waitKey();
    return;
  }
  // Half the time it backfires and lifts the enemy's spirit.
  if (roll >= 11)
    s.countryArmy[target] -= effect;
  else
    s.countryArmy[target] += effect;
  // Charged after both refusals, so too little money or a country not at war costs nothing. A
  // backfire costs the same as a success.
  s.propagandaMoney -= kPropagandaCost;
}

}  // namespace

// The outer loop draws and the inner one waits for a key that matters. Esc is the way out.
void warSituationScreen(Game& game) {
  GameState& s = game.state;
  Console& con = game.console;
  bool full = true;
  for (;;) {
    if (full) fullRedraw(game);
    partialRedraw(game);
    full = false;
    for (;;) {
      const std::string k = con.nextKey();
      if (k == key::Up) {
        s.warTaskChoice = rowAbove(s.warTaskChoice, kTaskCount);
      } else if (k == key::Down) {
        s.warTaskChoice = rowBelow(s.warTaskChoice, kTaskCount);
      } else if (k == key::Left) {
        s.warTargetChoice = rowAbove(s.warTargetChoice, kCountries);
      } else if (k == key::Right) {
        s.warTargetChoice = rowBelow(s.warTargetChoice, kCountries);
      } else if (k == key::Esc) {
        return;
      } else if (k == key::Enter) {
        const int target = static_cast<int>(s.warTargetChoice);
        switch (static_cast<int>(s.warTaskChoice)) {
          case kDeclareWar:
            // Conquered countries cannot be fought again. The redraw shows the new colour and war
            // count.
            if (s.countryStatus[target] != CountryStatus::Conquered) s.countryStatus[target] = CountryStatus::AtWar;
            full = true;
            break;
          case kMakePeace:
            makePeace(game, target);
            full = true;
            break;
          case kPropaganda:
            spreadPropaganda(game, target);
            full = true;
            break;
          case kAttack:
            // Without a war there is no attack and no full redraw; Enter merely repaints the
            // choices.
            if (s.countryStatus[target] == CountryStatus::AtWar) {
              attackCountry(game, target);
              full = true;
            }
            break;
        }
      } else {
        // An unknown key waits for the next one without drawing; the break below leaves the inner
        // loop to redraw.
        continue;
      }
      break;
    }
  }
}
