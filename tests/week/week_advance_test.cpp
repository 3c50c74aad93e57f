/*
 * Plays the weekly report on a scripted screen and compares the printed rows with the state the
 * report leaves behind. The tests set policy, money or calendar values, run weekReport up to its
 * closing key, then check taxes, costs, births, deaths and migration against figures worked out by
 * hand. Results that depend on chance are either recomputed from the same seed or held to a range.
 * The last test runs weekAdvance instead, to see the report hand over to the weekly consequences.
 */
#include "week/week_advance.h"

#include <gtest/gtest.h>

#include <cmath>

#include "screen_test.h"

namespace {

class WeekAdvanceTest : public ScreenTest {
 protected:
  // The report waits for its key with nothing scripted: everything up to
  // and including the bookings has happened, the next steps have not.
  void runReport() { runUntilScriptEnds(weekReport); }
};

TEST_F(WeekAdvanceTest, StartValuesReport) {
  RandomSource draws = console().random();
  draws.reseed(43200.0);
  // Births take the first draw after the reseed and deaths the second, so the order of these two
  // lines matters. The seed has to equal the time of day the report draws with.
  const float birthUnit = draws.randomUnit();
  const float deathUnit = draws.randomUnit();
  runReport();

  const char* rows[] = {
      "Veroja kertyi                   0  euroa",
      "Asevarusteluun                  0  euroa",
      "Talouden kunnossa pitoon        0  euroa",
      "Hyvinvointiin                   0  euroa",
      "Propagandaan                    0  euroa",
      "Tilille                         0  euroa",
      "Tulli tuloja                    500  euroa",
      "Tullista meni lasteja           500  kpl",
      "Tukiaisiin                      5000  euroa",
      "Sotilaisiin                     0  euroa",
      "Koulutettaviin sotilaisiin      0  euroa",
      "Kansanedustajien palkkoihin     0  euroa",
      "Lapsilisiin                     10400  euroa",
  };
  // Thirteen rows follow from the start values alone. Rows 14 to 17 depend on the draws, so their
  // figures cannot stand in the table.
  for (int r = 1; r <= 13; ++r) EXPECT_TRUE(shows(r, 1, rows[r - 1]));
  for (int r = 1; r <= 17; ++r) EXPECT_EQ(fg(r, 1), 9) << r;
  EXPECT_TRUE(shows(14, 1, "Ihmisiä syntyi                  "));
  EXPECT_TRUE(shows(17, 1, "Ihmisiä muutti maasta           "));
  EXPECT_EQ(row(18), std::string(80, ' '));

  // Births and deaths from their two draws: an allowance of 1 cent.
  const double birthBase = std::nearbyint(birthUnit * 5200000.0 / 10) + 1;
  // A draw of 0.5 gives 195000 + 0.625 here; a quarter of that plus 104 is 48854.16, so 48854
  // deaths. The same draw for births gives 260001 and then 65104. The sum is narrowed to float
  // before it is divided.
  const float deathBase = static_cast<float>(std::nearbyint(deathUnit * 0.75 * 5200000.0 / 10) + 1 / double(1.6f));
  EXPECT_EQ(state().weekBirths, std::nearbyint(104 + birthBase / 4));
  EXPECT_EQ(state().weekDeaths, std::nearbyint(104 + deathBase / 4.0));
  EXPECT_TRUE(shows(14, 32, numberText(state().weekBirths, Precision::Double) + "  kpl"));

  // Satisfaction 0 + economy 0 + building 1: one person in, at most one out
  // (rounding a draw of less than one half of -1 gives 0, so 1 goes).
  const float in = state().population - 5200000 + state().weekDeaths - state().weekBirths;
  // Taking births and deaths back out of the population change leaves arrivals less departures, so
  // this is a net figure.
  EXPECT_TRUE(in == 1 || in == 2 || in == 0) << in;

  EXPECT_EQ(state().balance, 1000000 + 500 - 5000 - 10400);
  EXPECT_EQ(state().weaponsAccount, 1);
  EXPECT_EQ(state().satisfactionPct, 4);  // low tax 3, peace 1
  EXPECT_EQ(state().economyPct, 1);
  EXPECT_EQ(state().week, 2);
}

TEST_F(WeekAdvanceTest, CalendarTurnsAtWeek52) {
  struct Case {
    float week, year, nextWeek, nextYear;
  };
  // The state runs on from one case to the next; just the week and the year are set afresh.
  for (const Case c : {Case{52, 2003, 1, 2004}, Case{51, 2003, 52, 2003}, Case{1, 2010, 2, 2010}}) {
    state().week = c.week;
    state().year = c.year;
    runReport();
    EXPECT_EQ(state().week, c.nextWeek) << c.week;
    EXPECT_EQ(state().year, c.nextYear) << c.week;
  }
}

TEST_F(WeekAdvanceTest, PolicyMovesSatisfactionAndEconomy) {
  struct Case {
    float taxRate, economyShare, welfareShare, warCount;
    float satisfactionChange, economyChange;
  };
  // Most rows move one policy away from tax 10, economy 20, welfare 20 and one war, which gives 0
  // and +1. The values sit on both sides of each step: tax 4 gives +3 but 5 gives +1, and 15 gives
  // 0 but 16 gives -2. The last row adds up low tax 3, welfare 2 and peace 1 to 6.
  const Case cases[] = {
      {4, 20, 20, 1, 3, 1},    {5, 20, 20, 1, 1, 1},   {9, 20, 20, 1, 1, 1},  {10, 20, 20, 1, 0, 1},
      {15, 20, 20, 1, 0, 1},   {16, 20, 20, 1, -2, 1}, {10, 20, 8, 1, -1, 1}, {10, 20, 10, 1, 0, 1},
      {10, 20, 22, 1, 2, 1},   {10, 18, 20, 1, 0, 0},  {10, 10, 20, 1, 0, 0}, {10, 9, 20, 1, 0, -1},
      {10, 19, 20, 1, 0, 1},   {10, 20, 20, 0, 1, 1},  {0, 5, 25, 0, 6, -1},
  };
  for (const Case& c : cases) {
    initialiseGameState(state());
    state().taxRate = c.taxRate;
    state().budgetShare[3] = c.economyShare;
    state().budgetShare[5] = c.welfareShare;
    state().warCount = c.warCount;
    // Starting away from zero shows that the changes are added to the old values and do not
    // replace them.
    state().satisfactionPct = 10;
    state().economyPct = -3;
    runReport();
    const std::string where = "tax " + std::to_string(c.taxRate) + " economy " + std::to_string(c.economyShare) +
                              " welfare " + std::to_string(c.welfareShare);
    EXPECT_EQ(state().satisfactionPct, 10 + c.satisfactionChange) << where;
    EXPECT_EQ(state().economyPct, -3 + c.economyChange) << where;
  }
}

TEST_F(WeekAdvanceTest, TaxSharesAreBookedWhereTheyBelong) {
  state().taxRate = 10;
  state().budgetShare[1] = 30;  // weapons
  state().budgetShare[2] = 15;  // propaganda
  state().budgetShare[3] = 25;  // economy
  state().budgetShare[4] = 20;  // account
  state().budgetShare[5] = 10;  // welfare
  state().soldiers = 100;
  state().trainees = 20;
  state().mpCount = 3;
  runReport();
  // Ten per cent of 5200000 people is 520000, and the five shares add up to 100. The rows are not
  // in the order of budgetShare: welfare, index 5, is on row 4, propaganda, index 2, on row 5.
  EXPECT_EQ(state().weekTaxIncome, 520000);
  EXPECT_TRUE(shows(1, 32, " 520000  euroa"));
  EXPECT_TRUE(shows(2, 32, " 156000  euroa"));
  EXPECT_TRUE(shows(3, 32, " 130000  euroa"));
  EXPECT_TRUE(shows(4, 32, " 52000  euroa"));
  EXPECT_TRUE(shows(5, 32, " 78000  euroa"));
  EXPECT_TRUE(shows(6, 32, " 104000  euroa"));
  EXPECT_TRUE(shows(10, 32, " 500  euroa"));
  EXPECT_TRUE(shows(11, 32, " 100  euroa"));
  EXPECT_TRUE(shows(12, 32, " 12000  euroa"));
  // Only the account share and the customs reach the balance.
  EXPECT_EQ(state().balance, 1000000 + 104000 + 500 - 5000 - 12000 - 10400);
  // Pay for soldiers and trainees, 5 euros a head, comes out of the weapons account, while the
  // members' 4000 each is taken from the balance.
  EXPECT_EQ(state().weaponsAccount, 1 + 156000 - 500 - 100);
  EXPECT_EQ(state().propagandaMoney, 78000);
}

TEST_F(WeekAdvanceTest, CustomsFeeSetsTheCargoes) {
  struct Case {
    float fee, economy;
    const char* cargoes;
    const char* income;
  };
  // A free customs counts no cargo and earns nothing.
  const Case cases[] = {{0, 0, " 0  kpl", " 0  euroa"},
                        {2, 0, " 250  kpl", " 500  euroa"},
                        {3, 0, " 166  kpl", " 498  euroa"},
                        {1, -6000, " 0  kpl", " 0  euroa"}};
  for (const Case& c : cases) {
    initialiseGameState(state());
    state().customsFee = c.fee;
    state().economyPct = c.economy;
    runReport();
    EXPECT_TRUE(shows(8, 32, c.cargoes)) << c.fee;
    EXPECT_TRUE(shows(7, 32, c.income)) << c.fee;
  }
}

TEST_F(WeekAdvanceTest, MigrationFollowsAttraction) {
  struct Case {
    float satisfaction;
    float minIn, maxIn, minOut, maxOut;
  };
  // Economy 0 and building 1 add one to the satisfaction.
  const Case cases[] = {{-1, 1, 1, 1, 1}, {-51, 0, 1, 1, 51}, {29, 1, 31, 0, 1}};
  for (const Case& c : cases) {
    // The draws depend on the time of day, so the limits are tried at four different times.
    for (double t : {0.0, 3600.5, 43200.0, 80000.25}) {
      initialiseGameState(state());
      host.setTimeOfDay(t);
      state().satisfactionPct = c.satisfaction;
      runReport();
      // Arrivals and departures are read back from the screen, which lets the population sum below
      // check that the printed figures are the ones booked.
      const float in = static_cast<float>(parseNumber(at(16, 32, 12)));
      const float out = static_cast<float>(parseNumber(at(17, 32, 12)));
      EXPECT_GE(in, c.minIn) << c.satisfaction << " at " << t;
      EXPECT_LE(in, c.maxIn) << c.satisfaction << " at " << t;
      EXPECT_GE(out, c.minOut) << c.satisfaction << " at " << t;
      EXPECT_LE(out, c.maxOut) << c.satisfaction << " at " << t;
      EXPECT_EQ(state().population, 5200000 - state().weekDeaths + state().weekBirths - out + in);
    }
  }
}

TEST_F(WeekAdvanceTest, FitnessFallsByOneDownToZero) {
  // At least one entry must name std::pair, because the element type of the list cannot be deduced
  // from bare braces.
  for (auto [before, after] : {std::pair{10.0f, 9.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}}) {
    state().soldierFitnessPct = before;
    runReport();
    EXPECT_EQ(state().soldierFitnessPct, after) << before;
  }
}

TEST_F(WeekAdvanceTest, ChainGoesOnToTheConsequencesOnTheSameScreen) {
  host.press(key::Enter);  // closes the report
  runUntilScriptEnds(weekAdvance);
  // No members at the start: the consequences open with the members question.
  EXPECT_TRUE(shows(1, 1, "Sinulla ei ole kansanedustajia!"));
  EXPECT_EQ(fg(1, 1), 4);
  // The script ends at this prompt, so the question is still unanswered when the screen is
  // checked.
  EXPECT_TRUE(shows(4, 1, "???"));
}

}  // namespace
