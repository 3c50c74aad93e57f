/*
 * Checks the weekly company news: whether a week brings any, how far down the list of items the
 * support lets the draw reach, and what an item does to company names, economy and screen. Items
 * are shown directly by number where their effects matter. Where the draw itself matters, the
 * host's clock is set first, since companyNews reseeds the generator from it.
 */
#include "week/company_events.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "screen_test.h"

namespace {

// A time of day at which the company step's first draw is (or is not) a
// company week, starting from this generator state.
double clockFor(RandomSource from, bool companyWeek) {
  for (double t = 1000.0; t < 86400.0; t += 0.37) {
    // Every try starts from the same copied state, because the result of a reseed depends on the
    // state before it as well as on the time.
    RandomSource r = from;
    r.reseed(t);
    // A company week is a 3 out of 1 to 4, that is a unit draw from 0.5 up to but not including
    // 0.75: 0.5 * 4 = 2, and 2 + 1 = 3.
    if ((std::floor(r.randomUnit() * 4.0) + 1 == 3) == companyWeek) return t;
  }
  ADD_FAILURE() << "no such clock";
  return 0;
}

using CompanyEventsTest = ScreenTest;

TEST_F(CompanyEventsTest, DrawReachesFurtherWithMoreSupport) {
  // The greatest float below 1, to stand for the top end of a unit draw.
  const float highest = 1.0f - 1.0f / 16777216;
  struct Case {
    double support;
    int furthest;
  };
  const Case cases[] = {{5, 1}, {7, 1}, {8, 2}, {15, 2}, {16, 3}, {75, 10}, {142, 19}, {143, 20}, {150, 20}};
  for (const Case& c : cases) {
    EXPECT_EQ(companyEventReached(0.0f, c.support), 1) << c.support;
    EXPECT_EQ(companyEventReached(highest, c.support), c.furthest) << c.support;
  }
  EXPECT_EQ(companyEventCount(), 20);
}

TEST_F(CompanyEventsTest, ItemsMoveTheEconomyAndRenameCompanies) {
  struct Case {
    int h;
    const char* biggest;
    const char* second;
    float effect;
    const char* firstLine;  // nullptr: a line worded for this game alone, or none
  };
  // A new game has Kymenlaakson Jäte Oy first and Durivaza second. A newcomer at the top pushes
  // the old leader down to second, as in item 3. Items 8 and 13 leave Durivaza in both places and
  // 17 leaves the second name empty; the game screen fills an empty name when it is next drawn.
  const Case cases[] = {
      {1, "Kymenlaakson Jäte Oy", "Durivaza", -1, "Maastasi muuttaa suuri yritys Japaniin. Taloutesi laskee."},
      {3, "Bercedes Menz", "Kymenlaakson Jäte Oy", +1, "Maahasi muuttaa suuri Saksalainen autonvalmistaja."},
      {7, "FartNacker soft", "Kymenlaakson Jäte Oy", +1, "FartNacker software laajentaa tuotantoaan"},
      {8, "Durivaza", "Durivaza", -1, nullptr},
      {12, "Kymenlaakson Jäte Oy", "Durivaza", +1, "Rimpsu soft saa loistavat tilaukset ulkomailta."},
      {13, "Durivaza", "Durivaza", -1, "Länkipohjan suurin nakkikioski ajautuu konkurssiin..."},
      {14, "Kymenlaakson Jäte Oy", "UPM Sata", +1, "UPM Sata triplaa tuotansonsa"},
      {17, "Kymenlaakson Jäte Oy", "", -1, "Maasi toiseksi suurimman yrityksen osakkeiden kurssi kääntyy laskuun."},
      {18, "Kymenlaakson Jäte Oy", "Durivaza", +1, nullptr},
      {19, "Redu Zadav", "Kymenlaakson Jäte Oy", +1, "Maasi suurimmaksi yritykseksi nousee Redu Zadav."},
      {20, "Kymenlaakson Jäte Oy", "Durivaza", +1, nullptr},
  };
  for (const Case& c : cases) {
    // Effects add up and names move, so each item has to start from a new game's values.
    initialiseGameState(state());
    console().clear();
    showCompanyEvent(game, c.h);
    EXPECT_EQ(state().biggestCompany, cp437::fromUtf8(c.biggest)) << c.h;
    EXPECT_EQ(state().secondCompany, cp437::fromUtf8(c.second)) << c.h;
    EXPECT_EQ(state().economyPct, c.effect) << c.h;
    // The number of big companies starts at 1 and moves by the same step as the economy.
    EXPECT_EQ(state().bigCompanies, 1 + c.effect) << c.h;
    if (c.firstLine) {
      EXPECT_TRUE(shows(1, 1, c.firstLine)) << c.h;
    }
  }
  // Two-line items and the one that opens with an empty line.
  console().clear();
  showCompanyEvent(game, 6);
  EXPECT_TRUE(shows(2, 1, "yritykseksi."));
  EXPECT_EQ(console().row(), 3);
  console().clear();
  showCompanyEvent(game, 18);
  EXPECT_EQ(row(1), std::string(80, ' '));
  EXPECT_TRUE(shows(2, 1, "Rimpsu soft tekee pientä viilausta tehtaissaan..."));
}

TEST_F(CompanyEventsTest, LeastSupportOnlyEverLosesACompany) {
  // The search works on a copy of the console's generator and leaves the real one where
  // companyNews will find it. Only the first draw needs arranging, as a new game's support leaves
  // just item 1 in reach.
  host.setTimeOfDay(clockFor(console().random(), true));
  runUntilScriptEnds(companyNews);  // the news waits for its key
  EXPECT_TRUE(shows(1, 1, "Maastasi muuttaa suuri yritys Japaniin. Taloutesi laskee."));
  EXPECT_EQ(fg(1, 1), 7);
  EXPECT_EQ(state().economyPct, -1);
  EXPECT_EQ(state().bigCompanies, 0);
}

TEST_F(CompanyEventsTest, QuietWeekPrintsNothingAndWaitsForNoKey) {
  host.setTimeOfDay(clockFor(console().random(), false));
  // No key is queued, so a wait would throw ScriptExhausted out of this call and fail the test.
  run(companyNews);
  EXPECT_EQ(row(1), std::string(80, ' '));
  EXPECT_EQ(console().row(), 1);
  EXPECT_EQ(state().economyPct, 0);
  EXPECT_EQ(state().bigCompanies, 1);
}

TEST_F(CompanyEventsTest, EveryItemCanComeWithFullSupport) {
  std::set<std::string> firstLines;
  for (double t = 0; t < 4000 && firstLines.size() < 20; t += 1.01) {
    initialiseGameState(state());
    // Full support brings all 20 items within reach of the draw.
    state().supportLevel.fill(30);
    console().clear();
    host.setTimeOfDay(t);
    host.press(key::Enter);
    run(companyNews);
    // A used key tells a company week from a quiet one, which leaves it in the queue; it is then
    // drained so that keys do not pile up for the next round. Two rows are compared because item
    // 18 has an empty first row.
    if (host.keysLeft() == 0) firstLines.insert(row(1) + row(2));
    while (host.keysLeft() > 0) console().pollKey();
  }
  EXPECT_EQ(firstLines.size(), 20u);
}

}  // namespace
