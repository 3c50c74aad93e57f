/*
 * Checks the enemy invasion that the countries at war launch, from the random draws to the defeat
 * text. The first draw sets the size of the force and a later one picks a country, which attacks
 * if it is at war. warCount governs how many waves come, while countryStatus decides who may
 * attack, so the tests set the two separately. Exact battles are staged by putting the generator
 * into a searched state just before the run.
 */
#include "military/invasion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "screen_test.h"

namespace {

// A generator state whose next draw makes an invading force of this size.
std::uint32_t stateForForce(int force) {
  // Forces run from 100 to 2999, since a unit draw below 1 times 2900 is floored and 100 added.
  // The search tries states from 0 upwards and returns the first that fits; a size outside that
  // range fails the test.
  for (std::uint32_t s = 0; s < (1u << 24); ++s) {
    RandomSource r;
    r.setState(s);
    if (std::floor(r.randomUnit() * 2900.0) + 100 == force) return s;
  }
  ADD_FAILURE() << "no state gives " << force;
  return 0;
}

class InvasionTest : public ScreenTest {
 protected:
  InvasionTest() {
    for (int i = 1; i <= kCountries; ++i) state().countryName[i] = std::string(countryTable()[i].name);
  }
  // Raises warCount along with the status, which also allows more waves.
  void atWar(int country) {
    state().countryStatus[country] = CountryStatus::AtWar;
    state().warCount += 1;
  }
  // Cuts the row before the verb, leaving the country's name.
  std::string attacker(int r) const { return row(r).substr(0, row(r).find(" hyökkää")); }
  int rowsShowing(std::string_view utf8) const {
    int n = 0;
    for (int r = 1; r <= 24; ++r)
      if (row(r).find(utf8) != std::string::npos) ++n;
    return n;
  }
};

TEST_F(InvasionTest, NoWarDrawsOneCountryAndShowsNothing) {
  // A copy of the generator, so drawing from it leaves the console's own untouched. Equal states
  // afterwards show that the invasion made exactly two draws.
  RandomSource expected = console().random();
  expected.randomUnit();  // the force
  expected.randomUnit();  // the one pick
  run(enemyInvasion);
  EXPECT_EQ(console().random().state(), expected.state());
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(row(r), std::string(80, ' ')) << r;
  EXPECT_EQ(state().soldiers, 0);
}

TEST_F(InvasionTest, OneCountryAtWarAttacksAtMostOnce) {
  for (int country : {1, 7, 15}) {
    // The rounds share one fixture, so state and screen are reset; old rows would otherwise be
    // counted by rowsShowing.
    initialiseGameState(state());
    for (int i = 1; i <= kCountries; ++i) state().countryName[i] = std::string(countryTable()[i].name);
    console().clear();
    atWar(country);
    state().soldiers = 100000;
    state().soldierFitnessPct = 100;
    host.press(key::Enter);
    host.press(key::Enter);
    run(enemyInvasion);
    EXPECT_EQ(rowsShowing("hyökkää maahasi"), 1) << country;
    EXPECT_EQ(host.keysLeft(), 1u) << country;
    // Takes the unused Enter away so that the next round starts with an empty script.
    console().pollKey();
    EXPECT_TRUE(shows(1, 1, cp437::toUtf8(state().countryName[country]) + " hyökkää maahasi ")) << country;
    EXPECT_EQ(fg(1, 1), 12);
  }
}

TEST_F(InvasionTest, FifteenAtWarMakeFiveAttacksEachWithItsOwnKey) {
  for (int i = 1; i <= kCountries; ++i) atWar(i);
  state().soldiers = 1000000;
  state().defenceReadyPct = 100;
  state().soldierFitnessPct = 100;
  for (int k = 0; k < 5; ++k) host.press(key::Enter);
  run(enemyInvasion);
  EXPECT_EQ(host.keysLeft(), 0u);
  EXPECT_EQ(rowsShowing("hyökkää maahasi"), 5);
  EXPECT_EQ(rowsShowing("sotilasta ja voittaa..."), 5);
  double forces = 0;
  // Each attack fills two rows, the announcement on an odd row and the battle below it, so five
  // attacks announce themselves on rows 1, 3, 5, 7 and 9.
  for (int r = 1; r <= 10; r += 2) {
    if (r < 9) {
      EXPECT_NE(attacker(r), attacker(r + 2)) << "the same country twice in a row";
    }
    // The force stands after maahasi, which is 7 letters long.
    forces += parseNumber(row(r).substr(row(r).find("maahasi") + 7));
  }
  // A held attack costs as many soldiers as the enemy sent.
  EXPECT_EQ(state().soldiers, 1000000 - forces);
}

TEST_F(InvasionTest, DefenceWeighedByFitness) {
  struct Case {
    int force;
    const char* battle;
  };
  // Half of 600 soldiers defend. At fitness 50 those 300 hold against exactly 1500, five each, and
  // one enemy more breaks through.
  const Case cases[] = {
      {1500, " 300 sotilastasi kohtaa 1500  sotilasta ja voittaa..."},
      {1501, " 300 sotilastasi kohtaa 1501  sotilasta ja häviää..."},
  };
  for (const Case& c : cases) {
    initialiseGameState(state());
    // With every country at war, whichever one is picked attacks.
    for (int i = 1; i <= kCountries; ++i) state().countryStatus[i] = CountryStatus::AtWar;
    state().warCount = 0;  // one wave only
    console().clear();
    state().soldiers = 600;
    state().soldierFitnessPct = 50;
    console().random().setState(stateForForce(c.force));
    runUntilScriptEnds(enemyInvasion);
    EXPECT_TRUE(shows(2, 1, c.battle)) << c.force;
    EXPECT_EQ(state().defenceReadySoldiers, 300);
    EXPECT_EQ(state().soldiers, 600 - c.force);
    // Compared with a row count below, so it stands for 1 or 0.
    const bool lost = c.force > 1500;
    // A lost battle goes straight on to the defeat text.
    EXPECT_EQ(rowsShowing("Puolustuksessasi oli liian vähän väkeä"), lost) << c.force;
  }
}

TEST_F(InvasionTest, DefeatTextThenGameOverThenTheLeavingScreen) {
  atWar(2);
  state().warCount = 0;
  // Filling the statuses leaves warCount at 0, so a single wave comes.
  state().countryStatus.fill(CountryStatus::AtWar);
  host.press(key::Enter);
  runUntilScriptEnds(enemyInvasion);  // no soldiers: any attack breaks through
  EXPECT_TRUE(shows(3, 1, "Puolustuksessasi oli liian vähän väkeä ja vastustajan sotilaat rynnivät läpi"));
  EXPECT_TRUE(shows(4, 1, "tuhoten kaiken tiellä olevan. Lopulta he saapuivat salaiseen piiloosi"));
  EXPECT_TRUE(shows(5, 1, "Pökkylälle. Kuului vain pum ja sinua ei enää ole..."));
  EXPECT_EQ(fg(3, 1), 7);
  EXPECT_TRUE(shows(6, 1, "                                 GAME OVER !"));
  EXPECT_EQ(fg(6, 34), 4);
  EXPECT_TRUE(shows(7, 1, "Better luck next time..."));
  EXPECT_EQ(fg(7, 1), 8);

  host.press(key::Enter);
  host.press(key::Enter);
  EXPECT_EQ(runToEnd(gameOverScreen), 0);
}

TEST_F(InvasionTest, SoldiersMayGoNegativeWhenTheDefenceHolds) {
  state().countryStatus.fill(CountryStatus::AtWar);
  state().soldiers = 200;
  state().defenceReadyPct = 100;
  state().soldierFitnessPct = 100;
  console().random().setState(stateForForce(1500));
  host.press(key::Enter);
  run(enemyInvasion);
  EXPECT_TRUE(shows(2, 1, " 200 sotilastasi kohtaa 1500  sotilasta ja voittaa..."));
  // The force is subtracted in full, 200 - 1500, with no floor at zero.
  EXPECT_EQ(state().soldiers, -1300);
}

}  // namespace
