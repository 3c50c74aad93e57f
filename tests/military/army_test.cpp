/*
 * Drives the army screen with scripted keys and checks both the screen rows and the game state it
 * leaves behind. Table tests build a host and game per case, set soldiers and percentages, queue
 * the keys and then call the screen, which reads them until Esc. Tests on the shared fixture
 * either return through Esc or let the script run out, which freezes the screen at an open
 * question.
 */
#include "military/army.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen_test.h"

namespace {

using ArmyTest = ScreenTest;

TEST_F(ArmyTest, CountsSplitTheSoldiers) {
  struct Case {
    double soldiers;
    float attackPct;
    float fitness;
    float attackReady, defenceReady;
    const char* rows[5];  // rows 2..6
  };
  // Seven soldiers at 50 % would be 3.5 a side; the attack and fit counts drop the half and the
  // other side takes the rest, so 3 and 4 still add up to 7. With 1000 at 33 % the split is exact,
  // 330 and 670.
  const Case cases[] = {
      {7, 50, 50, 3, 4,
       {"Sinulla on 7 sotilasta.", "Sotilaista 3 on hyökkäys valmiita. ( 50 %)",
        "Sotilaista 4 on puolustus valmiita. ( 50 %)", " 3  sotilasta on huippukunnossa. ( 50 %)",
        " 4  sotilasta on rapakunnossa. ( 50 %)"}},
      {0, 50, 50, 0, 0,
       {"Sinulla on 0 sotilasta.", "Sotilaista 0 on hyökkäys valmiita. ( 50 %)",
        "Sotilaista 0 on puolustus valmiita. ( 50 %)", " 0  sotilasta on huippukunnossa. ( 50 %)",
        " 0  sotilasta on rapakunnossa. ( 50 %)"}},
      {7, 50, 0, 3, 4,
       {"Sinulla on 7 sotilasta.", "Sotilaista 3 on hyökkäys valmiita. ( 50 %)",
        "Sotilaista 4 on puolustus valmiita. ( 50 %)", " 0  sotilasta on huippukunnossa. ( 0 %)",
        " 7  sotilasta on rapakunnossa. ( 100 %)"}},
      {1000, 33, 100, 330, 670,
       {"Sinulla on 1000 sotilasta.", "Sotilaista 330 on hyökkäys valmiita. ( 33 %)",
        "Sotilaista 670 on puolustus valmiita. ( 67 %)", " 1000  sotilasta on huippukunnossa. ( 100 %)",
        " 0  sotilasta on rapakunnossa. ( 0 %)"}},
  };
  for (const Case& c : cases) {
    HeadlessHost h;
    Game g(h);
    initialiseGameState(g.state);
    g.state.soldiers = c.soldiers;
    g.state.attackReadyPct = c.attackPct;
    g.state.defenceReadyPct = 100 - c.attackPct;
    g.state.soldierFitnessPct = c.fitness;
    h.press(key::Esc);
    armyScreen(g);
    // Only the percentages were set above, so these counts are worked out by the screen itself.
    EXPECT_EQ(g.state.attackReadySoldiers, c.attackReady) << c.soldiers;
    EXPECT_EQ(g.state.defenceReadySoldiers, c.defenceReady) << c.soldiers;
    for (int r = 0; r < 5; ++r) {
      // The padding is counted in CP437 bytes, one per screen cell, because ö and ä take two bytes
      // in UTF-8 and would leave the row short. Comparing all 80 cells also catches leftovers
      // behind the text.
      const std::string expected = std::string(c.rows[r]) + std::string(80 - cp437::fromUtf8(c.rows[r]).size(), ' ');
      EXPECT_EQ(rowText(g.console.screen(), r + 2), expected);
    }
  }
}

TEST_F(ArmyTest, FixedRows) {
  host.press(key::Esc);
  run(armyScreen);
  EXPECT_TRUE(shows(1, 1, "          ARMEIJA"));
  EXPECT_EQ(fg(1, 11), 2);
  EXPECT_EQ(fg(2, 1), 7);
  EXPECT_TRUE(shows(7, 1, "Automaattisesti kuntoilu päällä: OFF"));
  EXPECT_TRUE(shows(8, 1, "Olet tapattanut kaikkiaan 0 sotilasta."));
  EXPECT_TRUE(shows(10, 1, "Nuolilla nostaa/laskee hyökkäystä/puolustusta"));
  EXPECT_TRUE(shows(11, 1, "K: Pistä sotilaat kuntoleirille"));
  EXPECT_TRUE(shows(12, 1, "A: Automaatti kuntoleiritys"));
  EXPECT_TRUE(shows(22, 1, "NUOLET | K | A | ESC"));
  // The cursor rests on the row where the camp question is later written.
  EXPECT_EQ(console().row(), 13);
  EXPECT_EQ(console().column(), 1);
}

TEST_F(ArmyTest, ArrowsMoveReadinessWithinBounds) {
  struct Case {
    float attackPct;
    std::vector<std::string_view> keys;
    float attackAfter;
  };
  // Each arrow moves one point: 50 up, up, down ends at 51. At 100 or 0 a further step is ignored,
  // and so are letters and side arrows.
  const Case cases[] = {
      {100, {key::Up}, 100}, {0, {key::Down}, 0},           {50, {key::Up, key::Up, key::Down}, 51},
      {1, {key::Down, key::Down}, 0}, {50, {"x", key::Left}, 50},
  };
  for (const Case& c : cases) {
    HeadlessHost h;
    Game g(h);
    initialiseGameState(g.state);
    g.state.soldiers = 100;
    g.state.attackReadyPct = c.attackPct;
    g.state.defenceReadyPct = 100 - c.attackPct;
    for (auto k : c.keys) h.press(k);
    h.press(key::Esc);
    armyScreen(g);
    EXPECT_EQ(g.state.attackReadyPct, c.attackAfter);
    EXPECT_EQ(g.state.defenceReadyPct, 100 - c.attackAfter);
    // With 100 soldiers one percent is one soldier, so the same number serves for the count.
    EXPECT_EQ(g.state.attackReadySoldiers, c.attackAfter);
  }
}

TEST_F(ArmyTest, CampQuestionBooksOnlyOnYes) {
  struct Case {
    const char* before;
    const char* letter;
    const char* answer;
    const char* after;
  };
  // Just a lone k or K books the camp. The other answers tried, even kyllä or an empty one, leave
  // it unbooked and cancel a booking that stood before.
  const Case cases[] = {
      {"", "k", "k", "on"}, {"", "K", "K", "on"}, {"on", "k", "e", ""}, {"on", "k", "", ""}, {"", "k", "kyllä", ""},
  };
  for (const Case& c : cases) {
    HeadlessHost h;
    Game g(h);
    initialiseGameState(g.state);
    g.state.fitnessCampBooked = c.before;
    h.type(c.letter);
    h.answer(c.answer);
    h.press(key::Esc);
    armyScreen(g);
    EXPECT_EQ(g.state.fitnessCampBooked, c.after) << c.answer;
  }
}

TEST_F(ArmyTest, CampQuestionStandsBelowTheMenu) {
  // No answer is queued, so the run stops with the question still on the screen.
  host.type("k");
  runUntilScriptEnds(armyScreen);
  EXPECT_TRUE(shows(13, 1, "Se maksaa 100000 euroa. Haluatko leirin ? (k/e)"));
  EXPECT_TRUE(shows(14, 1, "???"));
}

TEST_F(ArmyTest, AutomaticCampToggles) {
  host.type("a");
  runUntilScriptEnds(armyScreen);
  EXPECT_EQ(state().autoFitnessCamp, 1);
  // The blank after ON covers the last letter of OFF.
  EXPECT_TRUE(shows(7, 1, "Automaattisesti kuntoilu päällä: ON "));

  // The state carries over from the first run, so this press switches the camp off again.
  host.type("A");
  host.press(key::Esc);
  run(armyScreen);
  EXPECT_EQ(state().autoFitnessCamp, 0);
  EXPECT_TRUE(shows(7, 1, "Automaattisesti kuntoilu päällä: OFF"));
}

}  // namespace
