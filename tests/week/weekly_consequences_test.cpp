/*
 * Runs weeklyRules from prepared states and checks which rules fire, what they print and what they
 * do to the state. Each test scripts exactly the answers and keys its messages should wait for, so
 * the number of keys is part of the expectation. Random amounts are worked out beforehand by
 * rulesDraws from the same time of day. Tests that loop over cases reset the state and clear the
 * console each time, because messages are looked for from row 1 and counted over the whole screen.
 */
#include "week/weekly_consequences.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "screen_test.h"

namespace {

// The three draws of one call, each right after its reseed, as the rules
// take them from the generator.
struct RuleDraws {
  // For a unit draw from 0 up to but not including 1, the ranges are 100000 to 199999, 1 to 25 and
  // 1 to 100000.
  float fraudLoss, campGain, riotDamage;
};

// Because of the reseed before each draw, all three amounts come from the same unit value. With
// 0.5 they are 150000, 13 and 50001. Drawing them in sequence from one seed would give different
// amounts.
RuleDraws rulesDraws(RandomSource r, double timeOfDay) {
  RuleDraws d{};
  r.reseed(timeOfDay);
  d.fraudLoss = static_cast<float>(std::floor(r.randomUnit() * 100000.0) + 100000);
  r.reseed(timeOfDay);
  d.campGain = static_cast<float>(std::floor(r.randomUnit() * 25.0 + 1));
  r.reseed(timeOfDay);
  d.riotDamage = static_cast<float>(std::floor(r.randomUnit() * 100000.0) + 1);
  return d;
}

class WeeklyRulesTest : public ScreenTest {
 protected:
  // A week in which no rule fires: a full house of ten members.
  WeeklyRulesTest() { state().mpCount = 10; }
  // The time must be the one the host shows while the rules run, or the expected amounts will not
  // match.
  RuleDraws draws() { return rulesDraws(game.console.random(), 43200.0); }
  void keys(int n) {
    for (int k = 0; k < n; ++k) host.press(key::Enter);
  }
  // Counts rows, not occurrences: a row with the text twice counts once, and text no longer on the
  // screen is not counted.
  int rowsShowing(std::string_view utf8) const {
    int n = 0;
    for (int r = 1; r <= 24; ++r)
      if (row(r).find(utf8) != std::string::npos) ++n;
    return n;
  }
};

TEST_F(WeeklyRulesTest, QuietWeekPrintsNothing) {
  // No key is scripted here, so a rule that stopped to wait would be noticed even before the rows
  // are compared.
  run(weeklyRules);
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(row(r), std::string(80, ' ')) << r;
  EXPECT_EQ(state().balance, 1000000);
}

TEST_F(WeeklyRulesTest, OverdrawnWeaponsAccountSendsTheArmyHome) {
  state().weaponsAccount = -1;
  state().soldiers = 500;
  state().trainees = 50;
  state().trainingWeek = 2;
  keys(1);
  run(weeklyRules);
  EXPECT_TRUE(shows(1, 1, "Sinulla on liikaa sotilaita! Rahasi ei riitä heidän ylläpitoon."));
  EXPECT_TRUE(shows(2, 1, "Hallitus päättää kotiuttaa kaikki sotilaat!"));
  EXPECT_EQ(fg(1, 1), 4);
  // Only the 500 soldiers return to the population; the 50 trainees are dropped without being
  // added. The overdrawn account is set to zero.
  EXPECT_EQ(state().population, 5200500);
  EXPECT_EQ(state().soldiers, 0);
  EXPECT_EQ(state().trainees, 0);
  EXPECT_EQ(state().trainingWeek, 0);
  EXPECT_EQ(state().weaponsAccount, 0);
}

TEST_F(WeeklyRulesTest, MembersQuestionTakesOnlyItsFourAnswers) {
  struct Case {
    std::vector<const char*> answers;
    float members;
    double fine;
  };
  // Either case of k or e is accepted. Anything else, even the full word or an empty line, brings
  // the question again, so the last entry of each list is the one that counts.
  const Case cases[] = {
      {{"k"}, 1, 0}, {{"K"}, 1, 0}, {{"e"}, 0, 10000}, {{"E"}, 0, 10000}, {{"x", "kyllä", "k"}, 1, 0}, {{"", "E"}, 0, 10000},
  };
  for (const Case& c : cases) {
    initialiseGameState(state());
    console().clear();
    const RuleDraws d = draws();
    for (const char* a : c.answers) host.answer(a);
    keys(1);  // for the crooks: one member or none leaves the house empty
    run(weeklyRules);
    const std::string where = c.answers.back();
    EXPECT_EQ(state().mpCount, c.members) << where;
    // A refusal costs 10000 on top of what the crooks take, because they strike in the same run
    // whether the answer was yes or no.
    EXPECT_EQ(state().balance, 1000000 - c.fine - d.fraudLoss) << where;
    const int asked = static_cast<int>(c.answers.size());
    EXPECT_EQ(rowsShowing("Sinulla ei ole kansanedustajia!"), asked) << where;
    EXPECT_EQ(rowsShowing("Hallitus kehottaa sinua hankkimaan niitä:)"), asked) << where;
    EXPECT_EQ(rowsShowing("(k/e) Mikäli et, menetät rahaa mafialle."), asked) << where;
    // Each asking takes four rows, three of text and one for the prompt with its answer. After
    // three askings the last prompt is on row 12 and the crooks' message starts on row 13.
    EXPECT_TRUE(shows(4 * asked, 1, std::string("???") + c.answers.back())) << where;
    EXPECT_TRUE(shows(4 * asked + 1, 1, "Eduskuntatalosi ei ole täynnä!")) << where;
  }
}

TEST_F(WeeklyRulesTest, CrooksFillTheEmptySeats) {
  struct Case {
    float level, members;
    bool crooks;
  };
  // A building holds ten members per level, so 19 at level 2 leaves a seat free and 20 does not.
  // Members above the limit are harmless. The loss is one draw whatever the number of free seats:
  // 1 and 29 cost the same.
  const Case cases[] = {{2, 19, true}, {2, 20, false}, {1, 10, false}, {1, 11, false}, {3, 1, true}};
  for (const Case& c : cases) {
    initialiseGameState(state());
    console().clear();
    state().buildingLevel = c.level;
    // No case uses zero members, since that would bring the members question first.
    state().mpCount = c.members;
    const RuleDraws d = draws();
    if (c.crooks) keys(1);
    run(weeklyRules);
    const std::string where = std::to_string(c.level) + "/" + std::to_string(c.members);
    EXPECT_EQ(state().balance, c.crooks ? 1000000 - d.fraudLoss : 1000000) << where;
    if (!c.crooks) continue;
    EXPECT_GE(d.fraudLoss, 100000);
    EXPECT_LE(d.fraudLoss, 199999);
    EXPECT_TRUE(shows(1, 1, "Eduskuntatalosi ei ole täynnä!")) << where;
    EXPECT_TRUE(shows(2, 1, "Vapaan paikat täyttyvät kansanedustajiksi tekeytyneistä roistoista.")) << where;
    EXPECT_TRUE(shows(3, 1, "He ryöstävät sinulta rahaa.")) << where;
    // The number text brings its own leading blank, which is why the word before it ends without
    // one.
    EXPECT_TRUE(shows(4, 1, "Tälläkin viikolla meni peräti" + numberText(d.fraudLoss, Precision::Single) + " euroa."))
        << where;
  }
}

TEST_F(WeeklyRulesTest, TooManyPeopleAreSentAbroad) {
  struct Case {
    float level;
    double population, after;
  };
  // The limit is ten million people per level. Exactly at the limit nobody moves; above it the
  // population is cut to the limit, so 25000000 at level 2 becomes 20000000.
  const Case cases[] = {{1, 10000001, 10000000}, {1, 10000000, 10000000}, {2, 15000000, 15000000}, {2, 25000000, 20000000}};
  for (const Case& c : cases) {
    initialiseGameState(state());
    console().clear();
    // A full house for the level keeps the crooks quiet, so the only key needed is the one for the
    // move abroad.
    state().mpCount = 10 * c.level;
    state().buildingLevel = c.level;
    state().population = c.population;
    const bool moved = c.after != c.population;
    if (moved) keys(1);
    run(weeklyRules);
    EXPECT_EQ(state().population, c.after) << c.population;
    EXPECT_EQ(rowsShowing("Ainut mahdollisuus on pakottaa ihmisiä muuttamaan ulkomaille."), moved ? 1 : 0);
  }
}

TEST_F(WeeklyRulesTest, EnlargementComesAtTheThirdWeekEndAndWaitsForTwoKeys) {
  state().buildingProposal = "on";
  // The first two week ends only count up and print nothing that waits for a key. The state has to
  // carry over between the calls, so there is no reset here.
  run(weeklyRules);
  run(weeklyRules);
  EXPECT_EQ(state().buildingLevel, 1);
  EXPECT_EQ(state().buildingProposalWeeks, 2);

  keys(1);
  runUntilScriptEnds(weeklyRules);  // the message still waits for its second key
  EXPECT_TRUE(shows(1, 1, "Eduskutatalo on laajentunut. Se maksoi 100000 euroa."));
  EXPECT_EQ(fg(1, 1), 9);
  // The new level, the cost and the cleared proposal are all in place while the message is still
  // waiting for its second key.
  EXPECT_EQ(state().buildingLevel, 2);
  EXPECT_EQ(state().balance, 900000);
  EXPECT_EQ(state().buildingProposal, "");
  EXPECT_EQ(state().buildingProposalWeeks, 0);
}

TEST_F(WeeklyRulesTest, CampsRaiseFitnessUpToAHundred) {
  struct Case {
    bool booked;
    float automatic, fitness;
    int camps;
  };
  // A booked camp and the automatic one are separate, and with both on two are held and paid for
  // in the same week.
  const Case cases[] = {{true, 0, 10, 1}, {false, 1, 10, 1}, {true, 1, 10, 2}, {true, 1, 90, 2}, {false, 0, 10, 0}};
  for (const Case& c : cases) {
    initialiseGameState(state());
    console().clear();
    state().mpCount = 10;
    state().fitnessCampBooked = c.booked ? "on" : "";
    state().autoFitnessCamp = c.automatic;
    state().soldierFitnessPct = c.fitness;
    const RuleDraws d = draws();
    keys(c.camps);
    run(weeklyRules);
    const std::string where = std::to_string(c.booked) + std::to_string(c.automatic) + std::to_string(c.fitness);
    // Both camps give the same gain, since each draws right after a reseed. From 90, two camps of
    // 13 would make 116, so the result stays at 100.
    EXPECT_EQ(state().soldierFitnessPct, std::min(100.0f, c.fitness + c.camps * d.campGain)) << where;
    EXPECT_EQ(state().balance, 1000000 - 100000 * c.camps) << where;
    EXPECT_EQ(state().fitnessCampBooked, "") << where;
    EXPECT_EQ(rowsShowing("Sotilaasi olivat viikon leirillä ja heidän kuntonsa nousi."), c.camps) << where;
  }
}

TEST_F(WeeklyRulesTest, TrainedRecruitsJoinAtWeekFive) {
  struct Case {
    float week, weekAfter;
    double soldiers;
    float trainees;
  };
  // Week 4 advances to 5, when the recruits join and the counter returns to 0. Week 3 just becomes
  // 4, and 0 means no training is under way, so it does not advance.
  const Case cases[] = {{4, 0, 130, 0}, {3, 4, 100, 30}, {0, 0, 100, 30}};
  for (const Case& c : cases) {
    initialiseGameState(state());
    console().clear();
    state().mpCount = 10;
    state().trainingWeek = c.week;
    state().soldiers = 100;
    state().trainees = 30;
    if (c.week == 4) keys(1);
    run(weeklyRules);
    EXPECT_EQ(state().trainingWeek, c.weekAfter) << c.week;
    EXPECT_EQ(state().soldiers, c.soldiers) << c.week;
    EXPECT_EQ(state().trainees, c.trainees) << c.week;
  }
}

TEST_F(WeeklyRulesTest, TrainingMessageNamesTheRecruits) {
  state().trainingWeek = 4;
  state().trainees = 30;
  keys(1);
  run(weeklyRules);
  EXPECT_TRUE(shows(1, 1, "Armeijan läpi käyneet 30 sotilasta ovat nyt armeijan käytössä."));
}

TEST_F(WeeklyRulesTest, DiscontentBringsRiotsWarningsAndComplaints) {
  struct Case {
    float satisfaction, taxRate;
    bool riot, complaint, revolt;
  };
  // The cases sit at the thresholds: riots come below 0, the revolt warning below -10 and the tax
  // complaint above 15. Satisfaction and tax are judged apart, so -10 with tax 16 brings both a
  // riot and a complaint.
  const Case cases[] = {
      {0, 15, false, false, false}, {-1, 0, true, false, false}, {-11, 0, true, false, true},
      {-10, 16, true, true, false}, {5, 16, false, true, false},
  };
  for (const Case& c : cases) {
    initialiseGameState(state());
    console().clear();
    state().mpCount = 10;
    state().satisfactionPct = c.satisfaction;
    state().taxRate = c.taxRate;
    const RuleDraws d = draws();
    // Each true flag counts as 1, which makes the sum one key per expected message.
    keys(c.riot + c.complaint + c.revolt);
    run(weeklyRules);
    const std::string where = std::to_string(c.satisfaction) + " tax " + std::to_string(c.taxRate);
    EXPECT_EQ(state().balance, c.riot ? 1000000 - d.riotDamage : 1000000) << where;
    EXPECT_EQ(rowsShowing("Mielenosoituksissa on hajoitettu paljon ikkunoita ja katulamppuja."), c.riot) << where;
    EXPECT_EQ(rowsShowing("Kasalaisit kapinoivat todella, sinuakin yritetään murhata..."), c.revolt) << where;
    EXPECT_EQ(rowsShowing("laske veroja"), c.complaint) << where;
    if (c.riot) {
      EXPECT_TRUE(shows(1, 1, "Kansalaiset ovat osoittaneet ahkerasti mieltään viime viikolla.")) << where;
      EXPECT_TRUE(shows(3, 1, "Sinä joudut korvaamaan osan," + numberText(d.riotDamage, Precision::Single) +
                                  " euroa, ja sillee..."))
          << where;
    }
  }
}

TEST_F(WeeklyRulesTest, OverthrowEndsTheGameAfterTheRiotAndTheWarning) {
  state().satisfactionPct = -51;
  keys(2);  // the riot and the revolt warning each take one
  EXPECT_EQ(runToEnd(weeklyRules), 0);
  // An empty queue shows that both messages were waited on before the game ended.
  EXPECT_EQ(host.keysLeft(), 0u);
}

TEST_F(WeeklyRulesTest, WeaponsSurplusGoesToTheStateAccount) {
  state().weaponsAccount = 12000000;
  keys(1);
  run(weeklyRules);
  EXPECT_TRUE(shows(1, 1, "Asetililläsi on hirvittävästi rahaa!!"));
  EXPECT_TRUE(shows(2, 1, "Puolustusministeri päättää siirtää ne sinun tilillesi."));
  // Ten million stays in the weapons account and the 2000000 above it moves over, raising the
  // balance from 1000000 to 3000000.
  EXPECT_EQ(state().weaponsAccount, 10000000);
  EXPECT_EQ(state().balance, 3000000);
}

}  // namespace
