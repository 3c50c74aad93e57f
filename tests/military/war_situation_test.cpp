/*
 * Checks the war screen: its drawing, the choice of country and task, and what war, peace,
 * propaganda and attack do to the state. Left and right pick one of 15 countries, up and down one
 * of 4 tasks, and Enter carries the task out. A full redraw also tidies the state, turning armies
 * below 1 into conquests and recounting the wars. The screen reseeds its generator from the clock
 * before drawing, so the tests either search for a clock value that gives the wanted draws or
 * replay the same reseeds and draws on a copy.
 */
#include "military/war_situation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "screen_test.h"

namespace {

using Draws = std::function<bool(RandomSource&)>;

// A time of day (in hundredths, as the clock gives it) at which the
// generator, from the given state, makes the wanted draws after a reseed.
double clockFor(std::uint32_t state, const Draws& wanted) {
  // A day has 8640000 hundredths of a second. Every try starts from a new generator in the given
  // state, so earlier tries cannot affect the result, and the first time that fits is returned.
  for (int h = 0; h < 8640000; ++h) {
    RandomSource r;
    r.setState(state);
    r.reseed(h / 100.0);
    if (wanted(r)) return h / 100.0;
  }
  ADD_FAILURE() << "no clock value gives that draw";
  return 0;
}

// Turns a unit draw into one of n whole numbers starting at a: 0.5 with n 10 and a 90 gives 95,
// and the highest result is 99.
int whole(float unit, int n, int a) { return static_cast<int>(std::floor(unit * static_cast<double>(n))) + a; }

class WarSituationTest : public ScreenTest {
 protected:
  // Leaves warCount alone, because the screen recounts it when it redraws.
  void atWar(int i, float army) {
    state().countryStatus[i] = CountryStatus::AtWar;
    state().countryArmy[i] = army;
  }
  // Target country i and task t from the start position (1, 1).
  void choose(int country, int task) {
    // One press fewer than the number wanted, since the choice starts at 1. The keys are just
    // queued here and take effect when the screen runs.
    for (int i = 1; i < country; ++i) host.press(key::Right);
    for (int t = 1; t < task; ++t) host.press(key::Down);
  }
  std::uint32_t randomState() { return console().random().state(); }
};

TEST_F(WarSituationTest, FullRedrawOnTheStartValues) {
  host.press(key::Esc);
  run(warSituationScreen);
  for (int i = 1; i <= kCountries; ++i) {
    EXPECT_TRUE(shows(i, 1, " " + std::to_string(i) + " "));
    EXPECT_TRUE(shows(i, 7, cp437::toUtf8(state().countryName[i])));
    // The status value doubles as the colour of the name: 14 neutral, 4 at war, 7 conquered.
    EXPECT_EQ(fg(i, 7), 14) << i;
    EXPECT_TRUE(shows(i, 30, " " + std::to_string(static_cast<int>(initialCountryArmy(i))) + " "));
  }
  EXPECT_TRUE(shows(1, 5, "■"));
  EXPECT_EQ(fg(1, 5), 2);
  EXPECT_TRUE(shows(1, 40, "Propaganda rahaa  0 "));
  EXPECT_TRUE(shows(2, 40, "Olet sodassa  0  maata vastaan."));
  EXPECT_TRUE(shows(3, 40, "Hyökkäysvalmiita sotilaita 0 "));
  const std::pair<const char*, int> legend[] = {{"Neutraalit", 14}, {"Viholliset", 4}, {"Vallatut", 7}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(shows(4 + k, 40, legend[k].first));
    EXPECT_EQ(fg(4 + k, 40), legend[k].second);
  }
  const char* tasks[] = {"Julista sota", "Tee rauha", "Levitä propagandaa", "Hyökkää"};
  for (int t = 0; t < 4; ++t) {
    EXPECT_TRUE(shows(5 + t, 60, tasks[t]));
    // The chosen task is drawn in 7 and the others in 8.
    EXPECT_EQ(fg(5 + t, 60), t == 0 ? 7 : 8);
  }
  EXPECT_TRUE(shows(17, 1, "Sodan julistus tarkoitta, että voit hyökätä maahan, mutta hekin voivat huökätä. "));
  EXPECT_TRUE(shows(20, 1, "Sivunuolet valitsevat kohdemaan. "));
  EXPECT_TRUE(shows(21, 1, "Ylä- ja alanuoli valitsevat tehtävän."));
  EXPECT_TRUE(shows(22, 1, "NUOLET | ENTER | ESC"));
}

TEST_F(WarSituationTest, ArrowsMoveTheMarkerAndTheTaskWithWrap) {
  struct Case {
    float target, task;
    std::vector<std::string_view> keys;
    int markerRow;
    std::vector<int> blankRows;
    float taskAfter;
  };
  // The marker wraps between countries 1 and 15 and the task between 1 and 4. From 7, right,
  // right, left ends on 8, and rows 7 and 9 must be blank again. Up and down leave the marker on
  // its row.
  const Case cases[] = {
      {1, 1, {key::Left}, 15, {14, 1}, 1},
      {15, 1, {key::Right}, 1, {15, 2}, 1},
      {7, 1, {key::Right, key::Right, key::Left}, 8, {7, 9}, 1},
      {1, 1, {key::Up}, 1, {2, 15}, 4},
      {1, 4, {key::Down}, 1, {2, 15}, 1},
  };
  for (const Case& c : cases) {
    HeadlessHost h;
    Game g(h);
    initialiseGameState(g.state);
    g.state.warTargetChoice = c.target;
    g.state.warTaskChoice = c.task;
    for (auto k : c.keys) h.press(k);
    h.press(key::Esc);
    warSituationScreen(g);
    const Screen& scr = g.console.screen();
    EXPECT_EQ(textAt(scr, c.markerRow, 5, 1), "■") << c.markerRow;
    EXPECT_EQ(scr.at(c.markerRow, 5).attr.fg, 2);
    for (int r : c.blankRows) EXPECT_EQ(textAt(scr, r, 5, 1), " ") << r;
    EXPECT_EQ(g.state.warTaskChoice, c.taskAfter);
    // Task t stands on row 4 + t, so the four fill rows 5 to 8.
    for (int t = 1; t <= 4; ++t) EXPECT_EQ(scr.at(4 + t, 60).attr.fg, t == c.taskAfter ? 7 : 8);
  }
}

TEST_F(WarSituationTest, DescriptionFollowsTheTaskAndErasesTheLastOne) {
  state().warTaskChoice = 2;
  host.press(key::Down);  // two-line propaganda text
  host.press(key::Down);  // one-line attack text must blank row 18
  host.press(key::Esc);
  run(warSituationScreen);
  // The blanks behind the short text are compared too, so remains of the longer propaganda text
  // would fail.
  EXPECT_TRUE(shows(17, 1, "Hyökkäät valittuun maahan." + std::string(53, ' ')));
  EXPECT_EQ(row(18), std::string(80, ' '));
  EXPECT_EQ(row(19), std::string(80, ' '));
}

TEST_F(WarSituationTest, ConquestSweepAtFullRedraw) {
  atWar(2, 0.5f);
  atWar(3, 1);
  atWar(4, 300);
  // An army just below 1 falls, while country 3 with exactly 1 stays at war.
  state().countryArmy[5] = 0.99f;  // neutral: the sweep does not look at the status
  // A deliberately wrong count; the redraw has to replace it with 2, for countries 3 and 4.
  state().warCount = 9;
  host.press(key::Esc);
  run(warSituationScreen);
  const std::pair<int, float> expected[] = {{2, CountryStatus::Conquered}, {3, CountryStatus::AtWar},
                                            {4, CountryStatus::AtWar}, {5, CountryStatus::Conquered}};
  for (auto [i, status] : expected) {
    EXPECT_EQ(state().countryStatus[i], status) << i;
    EXPECT_EQ(fg(i, 7), static_cast<int>(status)) << i;
  }
  EXPECT_EQ(state().countryArmy[2], 0);
  EXPECT_TRUE(shows(2, 30, " 0 "));
  EXPECT_EQ(state().warCount, 2);
  EXPECT_TRUE(shows(2, 40, "Olet sodassa  2  maata vastaan."));
}

TEST_F(WarSituationTest, DeclaringWar) {
  struct Case {
    float before, after;
    float warCount;
  };
  // Declaring war changes a neutral country alone. The second row starts at war with warCount
  // still 0 and ends with 1, which comes from the recount, not from the declaration.
  const Case cases[] = {
      {CountryStatus::Neutral, CountryStatus::AtWar, 1},
      {CountryStatus::AtWar, CountryStatus::AtWar, 1},
      {CountryStatus::Conquered, CountryStatus::Conquered, 0},
  };
  for (const Case& c : cases) {
    HeadlessHost h;
    Game g(h);
    initialiseGameState(g.state);
    g.state.countryStatus[4] = c.before;
    g.state.warTargetChoice = 4;
    // The task is left at its starting choice, the declaration of war.
    h.press(key::Enter);
    h.press(key::Esc);
    warSituationScreen(g);
    EXPECT_EQ(g.state.countryStatus[4], c.after);
    EXPECT_EQ(g.console.screen().at(4, 7).attr.fg, static_cast<int>(c.after));
    EXPECT_EQ(g.state.warCount, c.warCount);
    // The army keeps its starting size in all three cases, the conquered one included.
    EXPECT_EQ(g.state.countryArmy[4], 750);
  }
}

TEST_F(WarSituationTest, PeaceRefusedByAWeakCountry) {
  // An army of 10 is below the lowest possible threshold of 90, so the refusal does not depend on
  // the draw.
  atWar(1, 10);
  choose(1, 2);
  host.press(key::Enter);
  runUntilScriptEnds(warSituationScreen);  // waits for a key after the refusal
  EXPECT_TRUE(shows(17, 1, "He eivät suostu rauhaan..."));
  EXPECT_EQ(fg(17, 1), 4);
  EXPECT_TRUE(shows(17, 27, "tain maata vastaan"));  // the rest of the description stays
  EXPECT_EQ(state().countryStatus[1], CountryStatus::AtWar);
}

TEST_F(WarSituationTest, PeaceRefusalDependsOnTheDrawBetween90And99) {
  struct Case {
    float army;
    int threshold;
    bool asked;
  };
  // The country asks for money when its army is at least the threshold, which runs from 90 to 99.
  // An army of 95 refuses at 96 and asks at 95; 89 is refused even at the lowest value and 99 is
  // asked even at the highest.
  const Case cases[] = {{95, 96, false}, {95, 95, true}, {95, 90, true}, {89, 90, false}, {99, 99, true}};
  for (const Case& c : cases) {
    // The host's clock is set to a time whose reseed makes the first draw this threshold.
    const double t = clockFor(RandomSource::kInitialState, [&](RandomSource& r) {
      return whole(r.randomUnit(), 10, 90) == c.threshold;
    });
    HeadlessHost h(t);
    Game g(h);
    initialiseGameState(g.state);
    g.state.countryStatus[3] = CountryStatus::AtWar;
    g.state.countryArmy[3] = c.army;
    g.state.warTargetChoice = 3;
    g.state.warTaskChoice = 2;
    h.press(key::Enter);
    // Both outcomes end with the screen wanting input that is not there, so the exception is
    // expected and the screen is judged afterwards.
    try {
      warSituationScreen(g);
    } catch (const ScriptExhausted&) {
    }
    EXPECT_EQ(textAt(g.console.screen(), 14, 50, 16) == "Suostutko? (k/e)", c.asked) << c.army << " " << c.threshold;
    EXPECT_EQ(textAt(g.console.screen(), 17, 1, 26) == "He eivät suostu rauhaan...", !c.asked);
  }
}

TEST_F(WarSituationTest, IndemnityQuestionRepeatsWithTheSameSum) {
  // An army of 100 is above the highest threshold, 99, so the question is certain to come.
  atWar(3, 100);
  // The sum the screen will draw: threshold first, then the indemnity.
  RandomSource r = console().random();
  // The same clock value is used for both reseeds, but the threshold draw between them has to be
  // repeated as well to follow the screen's order.
  r.reseed(43200.0);
  r.randomUnit();
  r.reseed(43200.0);
  // A whole sum from 100000 to 999999, held as a single like the one on the screen.
  const float indemnity = static_cast<float>(whole(r.randomUnit(), 900000, 100000));

  choose(3, 2);
  host.press(key::Enter);
  // Capitals and an empty answer are not accepted, so after all three the question still stands
  // and the war goes on.
  host.answer("K");
  host.answer("E");
  host.answer("");
  runUntilScriptEnds(warSituationScreen);
  EXPECT_TRUE(shows(11, 50, "Sinua pyydetään maksamaan "));
  EXPECT_TRUE(shows(12, 50, "sotakorvauksia peräti "));
  EXPECT_TRUE(shows(13, 50, numberText(indemnity, Precision::Single) + "  euron veran!!!"));
  EXPECT_TRUE(shows(14, 50, "Suostutko? (k/e)"));
  // The blanks show that the last answer was wiped before the question was put again.
  EXPECT_TRUE(shows(15, 50, "???" + std::string(28, ' ')));
  EXPECT_EQ(state().countryStatus[3], CountryStatus::AtWar);
}

TEST_F(WarSituationTest, PeaceAnswers) {
  struct Case {
    std::vector<const char*> answers;
    float status;
    float army;
    bool paid;
  };
  // Only a small k or e settles it; capitals, an empty line and ei lead to another round. Peace
  // makes the country neutral and puts its army back from 400 to 750, while a refusal leaves the
  // army weakened.
  const Case cases[] = {
      {{"k"}, CountryStatus::Neutral, 750, true},
      {{"e"}, CountryStatus::AtWar, 400, false},
      {{"K", "E", "", "k"}, CountryStatus::Neutral, 750, true},
      {{"ei", "e"}, CountryStatus::AtWar, 400, false},
  };
  for (const Case& c : cases) {
    HeadlessHost h;
    Game g(h);
    initialiseGameState(g.state);
    g.state.countryStatus[4] = CountryStatus::AtWar;
    g.state.countryArmy[4] = 400;  // weakened, still strong enough to be asked
    // Less than the smallest indemnity of 100000, so agreeing drives the balance below zero.
    g.state.balance = 50000;
    g.state.warTargetChoice = 4;
    g.state.warTaskChoice = 2;
    RandomSource r = g.console.random();
    r.reseed(43200.0);
    r.randomUnit();
    r.reseed(43200.0);
    const float indemnity = static_cast<float>(whole(r.randomUnit(), 900000, 100000));
    h.press(key::Enter);
    for (const char* a : c.answers) h.answer(a);
    h.press(key::Esc);
    warSituationScreen(g);
    EXPECT_EQ(g.state.countryStatus[4], c.status) << c.answers.size();
    EXPECT_EQ(g.state.countryArmy[4], c.army) << c.answers.size();
    // The same sum however often it was asked; the balance may go negative.
    EXPECT_EQ(g.state.balance, c.paid ? 50000.0 - indemnity : 50000.0) << c.answers.size();
    EXPECT_EQ(g.console.screen().at(4, 7).attr.fg, static_cast<int>(c.status));
  }
}

TEST_F(WarSituationTest, PeaceWithACountryNotAtWarWaitsAndChangesNothing) {
  choose(5, 2);
  host.press(key::Enter);
  // This key answers the wait after Enter; the Esc behind it then leaves the screen.
  host.type("x");
  host.press(key::Esc);
  const std::uint32_t before = randomState();
  run(warSituationScreen);
  EXPECT_EQ(state().countryStatus[5], CountryStatus::Neutral);
  EXPECT_EQ(state().balance, 1000000);
  // An unchanged generator shows that the task stopped before any reseed or draw.
  EXPECT_EQ(randomState(), before);
}

TEST_F(WarSituationTest, PropagandaMovesTheArmyByTheDrawnEffect) {
  struct Case {
    bool works;
    int effect;
    float army;
    float armyAfter;
    float status;
  };
  // Success takes the effect off the army and failure adds it: 100 becomes 93 or 107 at an effect
  // of 7. An effect of 10 on an army of 10 leaves 0, and the country is conquered.
  const Case cases[] = {
      {true, 7, 100, 93, CountryStatus::AtWar},
      {false, 7, 100, 107, CountryStatus::AtWar},
      {true, 10, 10, 0, CountryStatus::Conquered},
  };
  for (const Case& c : cases) {
    // The effect, 1 to 10, is drawn before the roll, 1 to 20, and both follow a single reseed.
    // Rolls from 11 up succeed, half of them, and swapping the two draws would pick the wrong
    // clock value.
    const double t = clockFor(RandomSource::kInitialState, [&](RandomSource& r) {
      const int effect = whole(r.randomUnit(), 10, 1);
      const int roll = whole(r.randomUnit(), 20, 1);
      return effect == c.effect && (roll >= 11) == c.works;
    });
    HeadlessHost h(t);
    Game g(h);
    initialiseGameState(g.state);
    g.state.countryStatus[2] = CountryStatus::AtWar;
    g.state.countryArmy[2] = c.army;
    g.state.propagandaMoney = 1000000;  // exactly enough
    g.state.warTargetChoice = 2;
    g.state.warTaskChoice = 3;
    h.press(key::Enter);
    h.press(key::Esc);
    warSituationScreen(g);
    EXPECT_EQ(g.state.countryArmy[2], c.armyAfter);
    EXPECT_EQ(g.state.countryStatus[2], c.status);
    // The price is paid whether the propaganda works or backfires.
    EXPECT_EQ(g.state.propagandaMoney, 0);
  }
}

TEST_F(WarSituationTest, PropagandaRefusals) {
  struct Case {
    double money;
    float status;
    int row, column;
    const char* message;
    int draws;
  };
  // One euro short is refused before the generator is touched. With money enough but no war, the
  // reseed and both draws happen first, and then the message comes and nothing is charged.
  const Case cases[] = {
      {999999, CountryStatus::AtWar, 11, 60, "Homma maksaa 1000000.", 0},
      {5000000, CountryStatus::Neutral, 15, 60, "Et ole sodassa!", 2},
  };
  for (const Case& c : cases) {
    HeadlessHost h;
    Game g(h);
    initialiseGameState(g.state);
    g.state.countryStatus[6] = c.status;
    g.state.propagandaMoney = c.money;
    g.state.warTargetChoice = 6;
    g.state.warTaskChoice = 3;
    RandomSource r = g.console.random();
    // Replays the expected use of the generator on a copy; without draws there must be no reseed
    // either.
    if (c.draws) r.reseed(43200.0);
    for (int d = 0; d < c.draws; ++d) r.randomUnit();
    h.press(key::Enter);
    try {
      warSituationScreen(g);  // waits for a key under the message
    } catch (const ScriptExhausted&) {
    }
    EXPECT_EQ(textAt(g.console.screen(), c.row, c.column, static_cast<int>(std::string(c.message).size())), c.message);
    EXPECT_EQ(g.console.screen().at(c.row, c.column).attr.fg, 7);
    EXPECT_EQ(g.state.propagandaMoney, c.money);
    EXPECT_EQ(g.state.countryArmy[6], 500);
    // Equal states confirm the number of draws as well as the reseed.
    EXPECT_EQ(g.console.random().state(), r.state());
  }
}

TEST_F(WarSituationTest, KeysWithoutAnActionChangeNothing) {
  // The attack task on a neutral country, then letters: nothing happens and nothing waits.
  choose(3, 4);
  host.press(key::Enter);
  // If Enter had opened a question or a wait, these letters or the Esc would have been swallowed
  // by it.
  host.type("xK ");
  host.press(key::Esc);
  const std::uint32_t before = randomState();
  run(warSituationScreen);
  EXPECT_EQ(state().countryStatus[3], CountryStatus::Neutral);
  EXPECT_EQ(state().countryArmy[3], 100);
  EXPECT_EQ(state().soldiers, 0);
  EXPECT_EQ(randomState(), before);
  // Row 16 is where an attack asks for its amount, so a blank row means that it was not started.
  EXPECT_EQ(row(16), std::string(80, ' '));
}

}  // namespace
