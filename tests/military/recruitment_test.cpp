/*
 * Checks the recruitment screen: its texts, hiring and dismissing. Hired men leave the population
 * at once but become trainees, not soldiers, and further hiring is blocked while they train.
 * Dismissed soldiers go back to the population. The two questions treat large numbers differently:
 * hiring above the limit is refused outright, while dismissing above the strength sends everyone
 * home.
 */
#include "military/recruitment.h"

#include <gtest/gtest.h>

#include "screen_test.h"

namespace {

using RecruitmentTest = ScreenTest;

TEST_F(RecruitmentTest, ScreenOnTheStartValues) {
  host.press(key::Esc);
  run(recruitmentScreen);
  EXPECT_TRUE(shows(1, 1, "Sotakelpoinen väestö on 18-60 vuotiaita miehiä."));
  // The limit is 60 % of the 5200000 people, halved: 1560000.
  EXPECT_TRUE(shows(2, 1, "Heitä on  1560000  kappaletta. "));
  EXPECT_TRUE(shows(3, 1, "Heidän ruokkiminen/varustaminen maksaa 5 euroa/viikko"));
  EXPECT_TRUE(shows(4, 1, "Budjetista rahaa tulee  0  euroa viikossa joka on  20  % tuloista."));
  EXPECT_TRUE(shows(5, 1, "Rahaa on  1  euroa sotimiseen"));
  EXPECT_TRUE(shows(6, 1, "Tällä hetkellä armeijan vahvuus on  0  miestä"));
  EXPECT_TRUE(shows(7, 1, " 0 sotilaan huolto maksaa  0 euroa/viikko."));
  EXPECT_TRUE(shows(8, 1, "Sotilaat ovat pois väkiluvusta."));
  EXPECT_TRUE(shows(10, 1, "P : Palkkaa sotilaita"));
  EXPECT_TRUE(shows(11, 1, "K : Kotiuta sotilaita"));
  EXPECT_TRUE(shows(15, 1, "Sotilaiden koulutus kestää 4 viikkoa."));
  EXPECT_TRUE(shows(22, 1, "K | P | ESC"));
  for (int r = 1; r <= 22; ++r) EXPECT_EQ(fg(r, 1), 7) << r;
}

TEST_F(RecruitmentTest, UpkeepRowFollowsTheSoldiers) {
  state().soldiers = 120;
  host.press(key::Esc);
  run(recruitmentScreen);
  // Upkeep is 5 euros a head, so 120 soldiers cost 600.
  EXPECT_TRUE(shows(7, 1, " 120 sotilaan huolto maksaa  600 euroa/viikko."));
}

TEST_F(RecruitmentTest, HiringStaysWithinTheMenFitForService) {
  struct Case {
    const char* answer;
    float trainees;  // 0: refused
  };
  // The limit itself is accepted and one more is refused, not trimmed. Zero, negative and
  // unreadable answers hire nobody, while 2.5 goes through unrounded.
  const Case cases[] = {
      {"1560000", 1560000}, {"1560001", 0}, {"0", 0}, {"-5", 0}, {"abc", 0}, {"", 0}, {"2.5", 2.5f}, {"1", 1},
  };
  for (const Case& c : cases) {
    HeadlessHost h;
    Game g(h);
    initialiseGameState(g.state);
    h.type("p");
    h.answer(c.answer);
    h.press(key::Esc);
    recruitmentScreen(g);
    EXPECT_EQ(g.state.trainees, c.trainees) << c.answer;
    // The trainees are taken off the population straight away; a refusal leaves both as they were.
    EXPECT_EQ(g.state.population, 5200000.0 - c.trainees) << c.answer;
    EXPECT_EQ(g.state.trainingWeek, c.trainees > 0 ? 1 : 0) << c.answer;
    // Hiring does not add to the army yet.
    EXPECT_EQ(g.state.soldiers, 0) << c.answer;
  }
}

TEST_F(RecruitmentTest, LimitFollowsThePopulationInSingleWidth) {
  // 0.6 as a single is a little above 0.6, which lifts 5200000 * 0.6 / 2 just past a whole number.
  struct Case {
    double population;
    const char* shown;
  };
  // The shown number drops the fraction: 10 people give 3, and 1 person gives 0.3, shown as 0.
  const Case cases[] = {{5200000, " 1560000 "}, {10, " 3 "}, {1, " 0 "}, {0, " 0 "}};
  for (const Case& c : cases) {
    HeadlessHost h;
    Game g(h);
    initialiseGameState(g.state);
    g.state.population = c.population;
    h.press(key::Esc);
    recruitmentScreen(g);
    // The blanks on both sides are part of the comparison, so a stray extra digit would fail it.
    EXPECT_EQ(textAt(g.console.screen(), 2, 10, static_cast<int>(std::string(c.shown).size())), c.shown);
  }
}

TEST_F(RecruitmentTest, TrainingReplacesTheHiringLineAndBlocksHiring) {
  host.type("p");
  host.answer("1000");
  // Both presses come while the first 1000 are in training. They are read and dropped without
  // opening the question, or the Esc would have landed in it.
  host.type("p");
  host.type("P");
  host.press(key::Esc);
  run(recruitmentScreen);
  EXPECT_TRUE(shows(10, 1, "Koulutus on kesken..."));
  EXPECT_EQ(state().trainees, 1000);
  EXPECT_EQ(state().population, 5199000);
  EXPECT_EQ(host.keysLeft(), 0u);
  // The question's row is blank again after the answer.
  EXPECT_TRUE(shows(12, 1, std::string(80, ' ')));
}

TEST_F(RecruitmentTest, PromptStandsAtRow12) {
  host.type("K");
  // Without an answer the run stops at the open question.
  runUntilScriptEnds(recruitmentScreen);
  EXPECT_TRUE(shows(12, 1, "Kuinka monta? "));
}

TEST_F(RecruitmentTest, DismissingReturnsSoldiersToThePopulation) {
  struct Case {
    const char* answer;
    double soldiersAfter;
  };
  // Asking for 500 out of 100 dismisses all 100. Negative and unreadable answers change nothing,
  // and 0.5 leaves 99.5.
  const Case cases[] = {{"30", 70}, {"500", 0}, {"-5", 100}, {"x", 100}, {"100", 0}, {"0.5", 99.5}};
  for (const Case& c : cases) {
    HeadlessHost h;
    Game g(h);
    initialiseGameState(g.state);
    g.state.soldiers = 100;
    g.state.trainees = 40;
    // Training is under way here, and dismissing works all the same and leaves the trainees alone.
    g.state.trainingWeek = 2;
    h.type("k");
    h.answer(c.answer);
    h.press(key::Esc);
    recruitmentScreen(g);
    EXPECT_EQ(g.state.soldiers, c.soldiersAfter) << c.answer;
    // The people gained equal the soldiers lost: 30 dismissed from 100 leaves 70 and adds 30.
    EXPECT_EQ(g.state.population, 5200000 + 100 - c.soldiersAfter) << c.answer;
    EXPECT_EQ(g.state.trainees, 40) << c.answer;
  }
}

}  // namespace
