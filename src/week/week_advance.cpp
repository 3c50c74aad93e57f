/*
 * Closes the week: works out the figures, shows them as a report, books them and then hands over
 * to the weekly consequences. All figures come from the state as it stood before the bookings, and
 * population and balance change only after the report has been printed. Figures that outlive the
 * report sit in the game state, the rest in a local WeekFigures. The weapons account may end up
 * negative here; the consequences that follow deal with that.
 */
#include "week/week_advance.h"

#include <string>
#include <string_view>

#include "core/cp437.h"
#include "core/game.h"
#include "core/translation.h"
#include "week/weekly_consequences.h"

namespace {

// The single-precision value widened to double, about 1.6000000238 rather than 1.6. Writing a
// plain 1.6 would change results that sit close to a rounding limit; the same holds for the fifth
// below.
constexpr double kOnePointSix = 1.6f;
constexpr double kOneFifth = 0.2f;

// Everything starts at zero, which matters for cargoes: with no customs fee it is never computed,
// and the income derived from it must then be 0.
struct WeekFigures {
  float birthBase = 0;
  float deathBase = 0;
  float attraction = 0;
  float immigrants = 0;
  float emigrants = 0;
  float supportCost = 0;
  float cargoes = 0;
  float customsIncome = 0;
  float memberSalaries = 0;
  float childAllowanceCost = 0;
};

struct Unit {
  std::string_view context;
  std::string_view text;
};

void reportLine(Console& con, std::string_view label, double value, Precision precision, Unit unit) {
  std::string padded(translate(label));
  // Resizing also cuts a label longer than 31, so the figures stay in one column in every
  // language.
  padded.resize(31, ' ');
  con.printText(padded, LineEnd::Semicolon);
  con.printNumber(value, precision, LineEnd::Semicolon);
  con.printText(translatePlural(unit.context, unit.text, value));
}

void showReport(Game& game, const WeekFigures& w) {
  const GameState& s = game.state;
  Console& con = game.console;
  constexpr Unit euros = {{}, TRP_NOOP(" euroa")};
  constexpr Unit cargoes = {"cargoes", TRCP_NOOP("cargoes", " kpl")};
  constexpr Unit people = {"people", TRCP_NOOP("people", " kpl")};
  // Each line: the label padded to 31 columns, the figure with its sign's
  // blank (a Single up to " 1.234567E+09 ", 14 columns), its unit.
  LINE_FITS(1, 31, 14, " euroa");
  LINE_FITS(1, 31, 14, LINE_TEXT("cargoes", " kpl"));
  LINE_FITS(1, 31, 14, LINE_TEXT("people", " kpl"));
  constexpr Precision D = Precision::Double;
  constexpr Precision S = Precision::Single;
  con.clear();
  con.setColor(9);
  reportLine(con, TRW(30, "Veroja kertyi"), s.weekTaxIncome, D, euros);
  reportLine(con, TRW(30, "Asevarusteluun"), s.weekWeaponsShare, D, euros);
  reportLine(con, TRW(30, "Talouden kunnossa pitoon"), s.weekEconomyShare, D, euros);
  reportLine(con, TRW(30, "Hyvinvointiin"), s.weekWelfareShare, D, euros);
  reportLine(con, TRW(30, "Propagandaan"), s.weekPropagandaShare, D, euros);
  reportLine(con, TRW(30, "Tilille"), s.weekAccountShare, D, euros);
  reportLine(con, TRW(30, "Tulli tuloja"), w.customsIncome, S, euros);
  reportLine(con, TRW(30, "Tullista meni lasteja"), w.cargoes, S, cargoes);
  reportLine(con, TRW(30, "Tukiaisiin"), w.supportCost, S, euros);
  reportLine(con, TRW(30, "Sotilaisiin"), s.weekSoldierCost, D, euros);
  reportLine(con, TRW(30, "Koulutettaviin sotilaisiin"), s.weekTraineeCost, D, euros);
  reportLine(con, TRW(30, "Kansanedustajien palkkoihin"), w.memberSalaries, S, euros);
  reportLine(con, TRW(30, "Lapsilisiin"), w.childAllowanceCost, S, euros);
  reportLine(con, TRW(30, "Ihmisiä syntyi"), s.weekBirths, D, people);
  reportLine(con, TRW(30, "Ihmisiä kuoli"), s.weekDeaths, D, people);
  reportLine(con, TRW(30, "Ihmisiä muutti maahan"), w.immigrants, S, people);
  reportLine(con, TRW(30, "Ihmisiä muutti maasta"), w.emigrants, S, people);
}

}  // namespace

void weekReport(Game& game) {
  GameState& s = game.state;
  Console& con = game.console;
  WeekFigures w;

  if (s.week == 52) {
    // Week 52 is followed by week 1: the counter goes to 0 here and the increment below makes it
    // 1.
    s.year += 1;
    s.week = 0;
  }
  s.week += 1;

  con.reseedFromClock();
  // With 5000000 people, a draw of 0.5 and an allowance of 100 the base is 250000 + 100 = 250100.
  // The births below are then 100 + 62525 = 62625. Deaths use a smaller random part, at most three
  // quarters of it, and a smaller part of the allowance.
  w.birthBase = single(roundEven(con.randomUnit() * s.population / 10) + s.childAllowance);
  w.deathBase = single(roundEven(con.randomUnit() * 0.75 * s.population / 10) + s.childAllowance / kOnePointSix);
  w.attraction = single(double(s.satisfactionPct) + s.economyPct + s.buildingLevel);
  // Attraction works in opposite directions for the two flows. At 120 with both draws 0.5,
  // immigrants are 60 + 1 = 61 and emigrants -60 + 1 = -59, which is cut to 0. A negative
  // attraction turns this round.
  w.immigrants = single(roundEven(double(con.randomUnit()) * w.attraction) + 1);
  w.emigrants = single(roundEven(double(con.randomUnit()) * (0 - double(w.attraction))) + 1);
  if (w.immigrants < 0) w.immigrants = 0;
  if (w.emigrants < 0) w.emigrants = 0;

  s.weekBirths = roundEven(s.population / 50000 + w.birthBase / 4.0);
  s.weekDeaths = roundEven(s.population / 50000 + w.deathBase / 4.0);
  s.weekTaxIncome = roundEven(s.taxRate * s.population / 100);
  // Budget shares are percentages of this week's tax income: 20 of 500000 gives 100000. Each is
  // rounded alone, so together they may differ slightly from the income. The economy and welfare
  // sums are only reported; those two shares work through the thresholds further down.
  const auto share = [&](int k) { return roundEven(s.budgetShare[k] * s.weekTaxIncome / 100); };
  s.weekAccountShare = share(4);
  s.weekPropagandaShare = share(2);
  s.weekWelfareShare = share(5);
  s.weekEconomyShare = share(3);
  s.weekWeaponsShare = share(1);

  double levels = 0;
  for (int k = 1; k <= 5; ++k) levels += s.supportLevel[k];
  w.supportCost = single(levels * 1000);
  // A free customs lets no cargo be counted: nothing to divide by, no income.
  if (s.customsFee != 0) {
    // The fee largely cancels out, because the income is cargoes times fee. With support of 50000,
    // economy 50 and a fee of 100 there are 50050 / 1000 = 50 cargoes, bringing 5000.
    w.cargoes = single(floorOf((double(w.supportCost) + s.economyPct) / (s.customsFee * 10.0)));
    if (w.cargoes < 0) w.cargoes = 0;
  }

  // Shares from 10 to 18 leave the economy alone. The change comes after migration and cargoes
  // were computed, so it is felt there only next week.
  if (s.budgetShare[3] < 10) s.economyPct = single(s.economyPct - 1.0);
  if (s.budgetShare[3] > 18) s.economyPct = single(s.economyPct + 1.0);
  if (s.budgetShare[5] < 10) s.satisfactionPct = single(s.satisfactionPct - 1.0);
  if (s.budgetShare[5] > 20) s.satisfactionPct = single(s.satisfactionPct + 1.0);

  w.customsIncome = single(floorOf(double(w.cargoes) * s.customsFee));
  s.weaponsAccount += s.weekWeaponsShare;
  s.propagandaMoney += s.weekPropagandaShare;
  s.weekSoldierCost = s.soldiers * 5;
  s.weekTraineeCost = double(s.trainees) * 5;
  w.memberSalaries = single(double(s.mpCount) * 4000);
  if (s.warCount == 0) s.satisfactionPct = single(s.satisfactionPct + 1.0);
  // The allowance is in cents per child and a fifth of the people count as children: 100 cents
  // with 5000000 people costs 1000000 euros.
  w.childAllowanceCost = single(floorOf(double(s.childAllowance) * s.population * kOneFifth / 100));
  if (s.soldierFitnessPct > 0) s.soldierFitnessPct = single(s.soldierFitnessPct - 1.0);

  // The first two tests add up: a rate below 5 gives 3 points, from 5 to below 10 gives 1, from 10
  // to 15 nothing, and above 15 takes 2.
  if (s.taxRate < 5) s.satisfactionPct = single(s.satisfactionPct + 2.0);
  if (s.taxRate < 10) s.satisfactionPct = single(s.satisfactionPct + 1.0);
  if (s.taxRate > 15) s.satisfactionPct = single(s.satisfactionPct - 2.0);
  if (s.budgetShare[5] > 20) s.satisfactionPct = single(s.satisfactionPct + 1.0);

  showReport(game, w);

  // Must stay below the calculations above, several of which still need the old population.
  s.population -= s.weekDeaths;
  s.population += s.weekBirths;
  s.population -= w.emigrants;
  s.population += w.immigrants;
  s.weaponsAccount -= s.weekSoldierCost;
  s.weaponsAccount -= s.weekTraineeCost;
  // The balance is floored after every booking, so it stays a whole number; with a fraction in
  // play the order of the steps could change the result.
  s.balance = floorOf(s.balance + s.weekAccountShare);
  s.balance = floorOf(w.customsIncome + s.balance);
  s.balance = floorOf(s.balance - w.supportCost);
  s.balance = floorOf(s.balance - w.memberSalaries);
  s.balance = floorOf(s.balance - w.childAllowanceCost);

  con.waitKey();
}

void weekAdvance(Game& game) {
  weekReport(game);
  weeklyConsequences(game);
}
