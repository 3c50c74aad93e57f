/*
 * Checks what an attack costs both sides, first through attackCountry directly and once through
 * the war screen. An attack works out the ready force, asks for an amount, takes the losses and
 * waits for a key, while the fall of a country is left to the war screen's redraw. Enemy armies
 * are counted in thousands: 5000 attackers take 5 off countryArmy.
 */
#include "military/attack.h"

#include <gtest/gtest.h>

#include <string>

#include "military/war_situation.h"
#include "screen_test.h"

namespace {

class AttackTest : public ScreenTest {
 protected:
  // Half of 10000 soldiers gives a ready force of 5000, and full fitness gives the lowest loss in
  // these tests, a fifth of those sent.
  AttackTest() {
    state().soldiers = 10000;
    state().attackReadyPct = 50;
    state().defenceReadyPct = 50;
    state().soldierFitnessPct = 100;
    state().countryStatus[1] = CountryStatus::AtWar;
  }
  void attackNorway() {
    run([](Game& g) { attackCountry(g, 1); });
  }
};

TEST_F(AttackTest, TwoAttacksBringNorjaRuotsiBelowOne) {
  host.answer("5000");
  host.type("x");
  attackNorway();
  EXPECT_TRUE(shows(15, 40, "Hyökkäysvalmiita sotilaita 5000 "));
  EXPECT_TRUE(shows(16, 40, "Kunka monella hyökätään?5000"));
  EXPECT_TRUE(shows(17, 40, "Hyökkäät 5000 sotilaalla..."));
  // The army goes from 10 to 5, and a fifth of the 5000 sent, 1000 men, is lost.
  EXPECT_EQ(state().countryArmy[1], 5);
  EXPECT_EQ(state().soldiers, 9000);

  host.answer("4500");
  host.type("x");
  attackNorway();
  EXPECT_TRUE(shows(15, 40, "Hyökkäysvalmiita sotilaita 4500 "));
  // The ready count is still half of the 9000 held before this attack; it is not refreshed after
  // the loss of 900.
  EXPECT_EQ(state().attackReadySoldiers, 4500);
  EXPECT_EQ(state().countryArmy[1], 0.5f);
  EXPECT_EQ(state().soldiers, 8100);
}

TEST_F(AttackTest, FromTheWarScreenTheCountryFallsAtTheRedraw) {
  // Task 4 is the attack, so Enter goes straight to the amount question. The second attack leaves
  // 0.5, and the redraw turns anything below 1 into a conquest with army 0.
  state().warTaskChoice = 4;
  for (const char* amount : {"5000", "4500"}) {
    host.press(key::Enter);
    host.answer(amount);
    host.type("x");
  }
  host.press(key::Esc);
  run(warSituationScreen);
  EXPECT_EQ(state().countryStatus[1], CountryStatus::Conquered);
  EXPECT_EQ(state().countryArmy[1], 0);
  EXPECT_EQ(fg(1, 7), 7);
  EXPECT_TRUE(shows(1, 30, " 0 "));
  EXPECT_TRUE(shows(2, 40, "Olet sodassa  0  maata vastaan."));
  EXPECT_EQ(state().soldiers, 8100);
}

TEST_F(AttackTest, AmountsOutsideTheReadyForceCancelSilently) {
  struct Case {
    double soldiers;
    const char* answer;
  };
  // 5001 is one more than the 5000 ready, and with no soldiers even 1 is too many.
  const Case cases[] = {{10000, "5001"}, {10000, ""}, {10000, "abc"}, {10000, "0"},
                        {10000, "-10"},  {10000, "1e30"}, {0, "1"}};
  for (const Case& c : cases) {
    HeadlessHost h;
    Game g(h);
    initialiseGameState(g.state);
    g.state.soldiers = c.soldiers;
    g.state.soldierFitnessPct = 100;
    g.state.countryStatus[1] = CountryStatus::AtWar;
    h.answer(c.answer);  // no key follows: a cancelled attack does not wait
    attackCountry(g, 1);
    EXPECT_EQ(g.state.countryArmy[1], 10) << c.answer;
    EXPECT_EQ(g.state.soldiers, c.soldiers) << c.answer;
    // Eight cells are the length of Hyökkäät, the first word of the line an accepted attack writes
    // here.
    EXPECT_EQ(textAt(g.console.screen(), 17, 40, 8), "        ") << c.answer;
  }
}

TEST_F(AttackTest, LossesFollowFitness) {
  struct Case {
    float fitness;
    const char* amount;
    double ownLoss;
    float armyAfter;
  };
  // The own loss is amount * 20 / fitness, capped at the amount: 1000 men at fitness 25 lose 800,
  // and at 10 the 2000 is cut to 1000. Fitness 0 loses everyone. The enemy's loss ignores fitness.
  const Case cases[] = {
      {100, "1000", 200, 9},   {50, "1000", 400, 9},     {25, "1000", 800, 9}, {20, "1000", 1000, 9},
      {10, "1000", 1000, 9},   {0, "1000", 1000, 9},     {100, "0.5", 0.1, 10 - 0.0005f},
      {100, "2500", 500, 7.5f},
  };
  for (const Case& c : cases) {
    HeadlessHost h;
    Game g(h);
    initialiseGameState(g.state);
    g.state.soldiers = 10000;
    g.state.soldierFitnessPct = c.fitness;
    g.state.countryStatus[1] = CountryStatus::AtWar;
    h.answer(c.amount);
    h.press(key::Esc);
    attackCountry(g, 1);
    // The own loss is held as a single before it leaves the soldiers.
    EXPECT_EQ(g.state.soldiers, 10000 - static_cast<double>(static_cast<float>(c.ownLoss)))
        << c.fitness << " " << c.amount;
    EXPECT_EQ(g.state.countryArmy[1], c.armyAfter) << c.fitness << " " << c.amount;
    // An accepted attack uses up the Esc as its closing key press.
    EXPECT_EQ(h.keysLeft(), 0u);
  }
}

}  // namespace
