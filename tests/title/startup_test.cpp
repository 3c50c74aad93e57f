/*
 * Follows the program in Finnish from its argument through the title menu to the game screen and
 * out again, by scripting keys into a headless host and reading the text and colours left on the
 * screen. A run ends in one of two ways: ScriptExhausted is thrown when a screen waits and no key
 * is left, and ProgramEnd when the game is left. Tests that repeat a run over a table of cases
 * build a new host and game each time, while the others share the fixture's, whose state carries
 * over from one run to the next within a test.
 */
#include "title/startup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "extras/leaving.h"
#include "screen_test.h"
#include "title/main_menu.h"
#include "week/game_screen.h"

namespace {

// Only blanks in front go. One behind stays, so "nofoto " becomes "NOFOTO " and is not equal to
// NOFOTO; ä and ö come through unchanged.
TEST(NormaliseArgument, SkipsLeadingBlanksAndCapitalisesLetters) {
  const std::pair<const char*, const char*> cases[] = {
      {"nofoto", "NOFOTO"}, {"   NoFoto", "NOFOTO"}, {"nofoto ", "NOFOTO "}, {"nofoto x", "NOFOTO X"},
      {"", ""},             {"äö", "äö"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(normaliseArgument(in), out) << in;
}

using TitleTest = ScreenTest;

TEST_F(TitleTest, TitleScreenAndMenu) {
  runUntilScriptEnds([](Game& g) { runProgram(g, "nofoto"); });
  EXPECT_TRUE(shows(1, 60, "█"));
  // Colours 15 and 1 are white and blue: the three probes take the white field, the upright bar at
  // column 63 and the crossbar on row 2.
  EXPECT_EQ(fg(1, 60), 15);
  EXPECT_EQ(fg(1, 63), 1);
  EXPECT_EQ(fg(2, 60), 1);
  EXPECT_TRUE(shows(4, 58, "MADE IN FINLAND"));
  EXPECT_TRUE(shows(6, 62, "┌──────┘"));
  EXPECT_TRUE(shows(10, 62, "│Maa, jossa minä "));
  EXPECT_TRUE(shows(11, 32, "╔══════════════╗"));
  EXPECT_TRUE(shows(19, 32, "╚══════════════╝"));
  EXPECT_TRUE(shows(18, 1, "ENTTERILLÄ ja ESCIÄ "));
  const char* rows[] = {"UUSI PELI", "LATAA PELI", "STORY", "INFO", "EXIT"};
  for (int k = 0; k < 5; ++k) {
    EXPECT_TRUE(shows(13 + k, 35, rows[k]));
    EXPECT_EQ(fg(13 + k, 35), k == 0 ? 2 : 8);
  }
  EXPECT_EQ(fg(12, 32), 3);
}

TEST_F(TitleTest, ArrowsWrapAndEscIsIgnored) {
  struct Case {
    std::vector<std::string_view> keys;
    int highlighted;
  };
  const Case cases[] = {
      {{key::Up}, 5}, {{key::Up, key::Down}, 1}, {{key::Down, key::Down}, 3}, {{key::Esc}, 1}, {{"x", key::Left}, 1},
      {{key::Up, key::Down, key::Down}, 2},
  };
  for (const Case& c : cases) {
    HeadlessHost h;
    Game g(h);
    for (auto k : c.keys) h.press(k);
    try {
      runProgram(g, "NOFOTO");
    } catch (const ScriptExhausted&) {
    }
    // The choice counts from 1 and item n stands on row 12 + n, so one Up from the first item
    // wraps to 5 and lights row 17. State and screen are both checked, as either could move alone.
    EXPECT_EQ(g.state.mainMenuChoice, c.highlighted);
    EXPECT_EQ(g.console.screen().at(12 + c.highlighted, 35).attr.fg, 2);
  }
}

TEST_F(TitleTest, NewGameOpensTheGameScreenOnTheStartValues) {
  host.press(key::Enter);
  runUntilScriptEnds([](Game& g) { runProgram(g, "NOFOTO"); });
  EXPECT_TRUE(shows(1, 1, "Viikko  1"));
  EXPECT_TRUE(shows(2, 1, "Vuosi   2003"));
  EXPECT_TRUE(shows(1, 50, "Saldo  1 Miljoonaa Euroa"));
  EXPECT_EQ(fg(1, 50), 14);
  EXPECT_TRUE(shows(2, 50, "Saldo  1000000 euroa"));
  EXPECT_TRUE(shows(3, 40, "Asukkaita              5.2 miljoonaa"));
  EXPECT_TRUE(shows(4, 40, "Veroprosentti          0 %"));
  EXPECT_TRUE(shows(5, 40, "Tulli maksut           1 euroa"));
  EXPECT_TRUE(shows(6, 40, "Eduskuntatalon koko    1 /20"));
  EXPECT_TRUE(shows(7, 40, "Kansanedustajia        0 kpl"));
  EXPECT_TRUE(shows(10, 40, "Sotilaiden lukumäärä   0 kpl"));
  EXPECT_TRUE(shows(12, 40, "Asetilillä oleva raha  1 euroa"));
  EXPECT_TRUE(shows(13, 40, "Olet sodassa           0 maan kanssa"));
  EXPECT_TRUE(shows(15, 40, "Automaatti kuntoleiri  OFF"));
  EXPECT_TRUE(shows(16, 40, "Lapsilisät             1 senttiä/lapsi"));
  EXPECT_TRUE(shows(17, 40, "Maasi suurin yritys on"));
  EXPECT_TRUE(shows(18, 60, "Kymenlaakson Jäte Oy"));
  EXPECT_EQ(fg(18, 60), 5);
  EXPECT_TRUE(shows(20, 60, "Durivaza"));
  EXPECT_TRUE(shows(22, 1, "NUOLET | ENTER | ESC"));
  EXPECT_TRUE(shows(6, 1, "Eduskuntatalo"));
  // In this menu the chosen item has colour 7 and the others 8, unlike the title, where the chosen
  // one has 2.
  EXPECT_EQ(fg(6, 1), 7);
  EXPECT_TRUE(shows(17, 1, "Seuraava viikko"));
  EXPECT_EQ(fg(17, 1), 8);
}

TEST_F(TitleTest, ExitShowsTheLeavingScreen) {
  host.press(key::Up);
  host.press(key::Enter);
  EXPECT_EQ(runProgram(game, "NOFOTO"), 0);
  for (int r = 1; r <= 4; ++r) {
    for (int c = 1; c <= 80; ++c) {
      // Asserted so that a wrong banner stops at its first cell instead of reporting up to 640
      // failures, two for each of its 320 cells.
      ASSERT_EQ(fg(r, c), 15);
      ASSERT_EQ(bg(r, c), 1);
    }
  }
  EXPECT_TRUE(shows(2, 1, "Kiitos kun pelasit. Toivottavasti palaat ValtakouraII pariin toistekin."));
  EXPECT_TRUE(shows(1, 66, "██  ██████     "));
  EXPECT_TRUE(shows(3, 66, "██  ██████     "));
  EXPECT_EQ(fg(5, 1), 7);
  EXPECT_EQ(bg(5, 1), 0);
  EXPECT_EQ(console().row(), 6);
}

TEST_F(TitleTest, EveryFarewellLineAppearsOverManyRuns) {
  std::set<std::string> seen;
  // The start time differs by 0.37 seconds from run to run, up to 147.63, to vary the farewell on
  // row 5. The set must end with exactly seven lines, so an eighth would fail as well.
  for (int i = 0; i < 400; ++i) {
    HeadlessHost h(i * 0.37);
    Game g(h);
    EXPECT_EQ(runToEnd([](Game& gg) { leavingScreen(gg); }), 0);
    try {
      leavingScreen(g);
    } catch (const ProgramEnd&) {
    }
    seen.insert(rowText(g.console.screen(), 5));
  }
  EXPECT_EQ(seen.size(), 7u);
}

class GameScreenTest : public ScreenTest {
 protected:
  void runGameScreen() { runUntilScriptEnds([](Game& g) { gameScreen(g); }); }
};

// The text compared starts at column 56 with the place of the sign and ends in a blank. Ties go to
// the even digit: 1.215 and 1.225 both give 1.22, while 1.235 gives 1.24. -1500 rounds to 0 and
// loses its minus.
TEST_F(GameScreenTest, BalanceInMillionsRoundsTiesToEven) {
  const std::pair<double, const char*> cases[] = {
      {1234567, " 1.23 "}, {1235000, " 1.24 "}, {1215000, " 1.22 "}, {1225000, " 1.22 "}, {-1500, " 0 "}, {-2500000, "-2.5 "}};
  for (auto [balance, shown] : cases) {
    HeadlessHost h;
    Game g(h);
    initialiseGameState(g.state);
    g.state.balance = balance;
    try {
      gameScreen(g);
    } catch (const ScriptExhausted&) {
    }
    EXPECT_EQ(textAt(g.console.screen(), 1, 56, static_cast<int>(std::strlen(shown))), shown) << balance;
  }
}

TEST_F(GameScreenTest, TidiesSoldiersFitnessAndCompanies) {
  state().soldiers = 12.7;
  state().soldierFitnessPct = 130;
  state().bigCompanies = -2;
  state().secondCompany = "";
  state().biggestCompany = "Rimpsu soft";
  runGameScreen();
  EXPECT_EQ(state().soldiers, 12);
  EXPECT_EQ(state().soldierFitnessPct, 100);
  EXPECT_EQ(state().bigCompanies, 0);
  // Names are kept in CP437, where ä is one byte, so the UTF-8 literal has to be converted before
  // it is compared.
  EXPECT_EQ(state().secondCompany, cp437::fromUtf8("Kymenlaakson Jäte Oy"));

  state().soldiers = -5;
  // This run starts from what the first one left: the second company is the very one now set as
  // the biggest, so the screen must put Durivaza in its place to keep the two apart.
  state().biggestCompany = cp437::fromUtf8("Kymenlaakson Jäte Oy");
  runGameScreen();
  EXPECT_EQ(state().soldiers, 0);
  EXPECT_EQ(state().secondCompany, "Durivaza");
}

TEST_F(GameScreenTest, MenuWrapsAndRemembersTheRow) {
  host.press(key::Up);
  runGameScreen();
  EXPECT_EQ(state().gameMenuChoice, 12);
  EXPECT_EQ(fg(17, 1), 7);
  EXPECT_EQ(fg(6, 1), 8);
  // The choice is kept in the state between calls, so this run starts on 12 and Down wraps to 1.
  host.press(key::Down);
  runGameScreen();
  EXPECT_EQ(state().gameMenuChoice, 1);
}

TEST_F(GameScreenTest, QuitQuestion) {
  // The single letter k, small or capital, leaves the game. The whole word kyllä does not, and
  // like the other answers here it leads back to the game screen.
  const std::pair<const char*, bool> cases[] = {{"k", true}, {"K", true}, {"kyllä", false}, {"e", false}, {"", false}};
  for (auto [answer, leaves] : cases) {
    HeadlessHost h;
    Game g(h);
    initialiseGameState(g.state);
    h.press(key::Esc);
    h.answer(answer);
    bool ended = false;
    try {
      gameScreen(g);
    } catch (const ProgramEnd& end) {
      ended = true;
      EXPECT_EQ(end.status, 0);
    } catch (const ScriptExhausted&) {
    }
    EXPECT_EQ(ended, leaves) << answer;
    if (!leaves) {
      EXPECT_EQ(rowText(g.console.screen(), 1).substr(0, 6), "Viikko") << answer;
    }
  }
}

TEST_F(GameScreenTest, AllFifteenConqueredIsVictoryBeforeAnythingIsDrawn) {
  for (int i = 1; i <= 15; ++i) state().countryStatus[i] = CountryStatus::Conquered;
  host.type("x");
  EXPECT_EQ(runToEnd([](Game& g) { gameScreen(g); }), 0);
  EXPECT_EQ(row(1).find("Viikko"), std::string::npos);
}

}  // namespace
