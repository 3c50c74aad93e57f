/*
 * Checks the victory screen and the moment the game reaches it. The screen shows its text, queues
 * a tune of 16 tones and keeps recolouring its closing line until a key leads on to the leaving
 * screen and the program's end. That end arrives as a ProgramEnd exception, and a script without
 * keys ends in ScriptExhausted, so the tests catch whichever they expect.
 */
#include "military/victory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "screen_test.h"
#include "victory_tune.h"
#include "week/game_screen.h"

namespace {

using VictoryTest = ScreenTest;

TEST_F(VictoryTest, TextsAndTheClosingLine) {
  runUntilScriptEnds(victoryScreen);
  // Looks at the last screen handed to the host, which outlives the interrupted run.
  const Screen& shown = host.shown();
  EXPECT_EQ(textAt(shown, 1, 1, 26), "Valloitit koko euroopan!!!");
  EXPECT_EQ(shown.at(1, 1).attr.fg, 2);
  EXPECT_EQ(textAt(shown, 2, 1, 75), "Aikamoinen teko. Eihän sitä joka päivä voi tehdä eurooppaan ikuista rauhaa.");
  EXPECT_EQ(textAt(shown, 3, 1, 66), "No kumminkin menit pelin läpi ja toivottavasti olet iloinen siitä.");
  EXPECT_EQ(textAt(shown, 4, 1, 59), "Eihän tässä voi muuta sanoa kuin, että Euroopassa on rauha!");
  EXPECT_EQ(textAt(shown, 5, 1, 52), "Ainakin niin kauan kunnes Valtakoura III ilmestyy...");
  EXPECT_EQ(textAt(shown, 6, 1, 68), "Mikäli pidit pelistä kotisivuiltani voi hakea muitakin hyviä pelejä.");
  for (int r = 2; r <= 6; ++r) EXPECT_EQ(shown.at(r, 1).attr.fg, 7) << r;
}

TEST_F(VictoryTest, TuneAsQueued) {
  const auto tune = victoryTune();
  host.type("x");
  EXPECT_EQ(runToEnd(victoryScreen), 0);
  const auto& tones = host.toneLog().tones;
  // Stops the test on a wrong count, because the loop below indexes all 16 tones.
  ASSERT_EQ(tones.size(), 16u);
  double startsAt = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_DOUBLE_EQ(tones[i].hz, tune[i].hz) << i;
    EXPECT_NEAR(tones[i].seconds, tune[i].seconds, 1e-9) << i;
    // Each tone waits for the one before it.
    EXPECT_NEAR(tones[i].startsAt, startsAt, 1e-9) << i;
    // The expected start is the sum of the lengths so far, so a gap or an overlap between tones
    // shows up.
    startsAt += tune[i].seconds;
  }
}

// Records the colour of the closing line every time the screen is shown.
class ColourWatch : public HeadlessHost {
 public:
  // The watched words are the last 20 of the line's 59 characters, hence column 40. Screens shown
  // before the line is complete are skipped, and the set keeps each colour once.
  void present(const Screen& screen) override {
    if (textAt(screen, 4, 40, 20) == "Euroopassa on rauha!") colours.insert(screen.at(4, 40).attr.fg);
    HeadlessHost::present(screen);
  }
  std::set<int> colours;
};

TEST(VictoryColours, ClosingLineChangesColourAndIsNeverBlack) {
  ColourWatch watch;
  Game g(watch);
  initialiseGameState(g.state);
  // No key is queued, so the screen runs until the script gives out; the colours have been
  // gathered by then.
  try {
    victoryScreen(g);
  } catch (const ScriptExhausted&) {
  }
  EXPECT_GT(watch.colours.size(), 5u);
  for (int c : watch.colours) {
    // Colour 0 is black, which would hide the line on a black screen.
    EXPECT_GE(c, 1);
    EXPECT_LE(c, 15);
  }
}

TEST(VictoryKeys, AnyKeyLeadsToTheLeavingScreen) {
  for (std::string_view k : {std::string_view("x"), key::Up, key::Esc, key::Enter}) {
    HeadlessHost h;
    Game g(h);
    initialiseGameState(g.state);
    h.press(k);
    // Stays at -1 if the screen returns without ending the program, so that the check for 0 fails.
    int status = -1;
    try {
      victoryScreen(g);
    } catch (const ProgramEnd& end) {
      status = end.status;
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(textAt(h.shown(), 1, 1, 16), "Rimpsu soft 1999");
  }
}

TEST(VictoryTrigger, ExactlyFifteenConqueredCountries) {
  for (int conquered : {14, 15}) {
    HeadlessHost h;
    Game g(h);
    initialiseGameState(g.state);
    // Countries are numbered from 1; entry 0 of the array is left alone.
    for (int i = 1; i <= conquered; ++i) g.state.countryStatus[i] = CountryStatus::Conquered;
    h.type("x");
    bool ended = false;
    try {
      gameScreen(g);
    } catch (const ProgramEnd&) {
      ended = true;
    } catch (const ScriptExhausted&) {
    }
    // With 15 the x closes the victory screen and ends the program. With 14 the ordinary game
    // screen runs until the script is used up, without a tone.
    EXPECT_EQ(ended, conquered == 15) << conquered;
    EXPECT_EQ(h.toneLog().tones.size(), conquered == 15 ? 16u : 0u) << conquered;
    if (conquered == 14) {
      EXPECT_EQ(textAt(h.shown(), 6, 1, 13), "Eduskuntatalo");
    }
  }
}

}  // namespace
