/*
 * Plays keys into the screen where five programmes get a support level from 1 to 30, and compares
 * each bar with one built here. Up and Down choose a programme, Left and Right change its level,
 * and Esc leaves. The tests set the choice and levels in the fixture's state, run the screen and
 * read the same state back.
 */
#include "policy/image.h"

#include <gtest/gtest.h>

#include <string>

#include "policy/policy_test.h"

namespace {

using ImageTest = PolicyTest;

const char* const kLabels[] = {"Urheilijoiden tukeminen", "Suuryritysten tukeminen", "Pienyritysten tukeminen",
                               "Demokratin tukeminen", "Poliisin tukeminen"};

// The bar of a programme row with its marker at a level.
std::string barWithMarker(int level) {
  std::string bar = "░░░░░░░░░░▒▒▒▒▒▒▒▒▒▒▓▓▓▓▓▓▓▓▓▓";
  // In UTF-8 each shade takes three bytes, so the marker is placed in the code page 437 form,
  // where one byte is one column. The level must be 1 to 30: level 1 is index 0.
  std::string cells = cp437::fromUtf8(bar);
  cells[level - 1] = static_cast<char>(0xDB);  // full block
  return cp437::toUtf8(cells);
}

TEST_F(ImageTest, NewGameView) {
  script({{key::Esc}});
  run(imageScreen);
  EXPECT_TRUE(shows(1, 1, "Kaikki tukeminen maksaa 1000*luku/viikko."));
  EXPECT_EQ(fg(1, 1), 2);
  EXPECT_TRUE(shows(2, 1, "Mutta tukeminen kannattaa, koska mitä enemmän tukea on jaossa sitä enemmän"));
  EXPECT_TRUE(shows(3, 1, "suurilla yrityksillä on haluja muuttaa maahasi."));
  EXPECT_EQ(fg(3, 1), 7);
  // The bar starts at column 40, so level n stands at column 39 + n. The last digit of each number
  // is over its level: the 0 of 10 is at column 49.
  EXPECT_TRUE(shows(5, 40, "1       10        20        30"));
  EXPECT_TRUE(blankFrom(screen(), 5, 70));
  for (int k = 1; k <= 5; ++k) {
    const int r = 5 + k;
    EXPECT_TRUE(shows(r, 40, barWithMarker(1)));
    EXPECT_EQ(fg(r, 40), 2);
    EXPECT_EQ(fg(r, 41), 6);
    EXPECT_EQ(fg(r, 69), 6);
    EXPECT_TRUE(blankFrom(screen(), r, 70));
    EXPECT_TRUE(shows(r, 1, kLabels[k - 1]));
    EXPECT_EQ(fg(r, 1), k == 1 ? 7 : 8);
  }
  EXPECT_TRUE(shows(22, 1, "NUOLET | ESC"));
}

TEST_F(ImageTest, LevelsStayWithin1To30) {
  struct Case {
    float programme;
    float start;
    std::string_view key;
    float after;
  };
  const Case cases[] = {{1, 1, key::Left, 1},   {1, 1, key::Right, 2},  {5, 30, key::Right, 30},
                        {5, 30, key::Left, 29}, {3, 15, key::Right, 16}, {2, 29, key::Right, 30}};
  for (const Case& c : cases) {
    // Each case starts from a new game, which puts the other four levels back to 1 for the check
    // at the end of the loop.
    initialiseGameState(state());
    const int k = static_cast<int>(c.programme);
    state().imageMenuChoice = c.programme;
    state().supportLevel[k] = c.start;
    script({{c.key}, {key::Esc}});
    run(imageScreen);
    EXPECT_EQ(state().supportLevel[k], c.after) << c.programme << " " << c.start;
    // The bar drawn again wipes the marker at the old level.
    EXPECT_TRUE(shows(5 + k, 40, barWithMarker(static_cast<int>(c.after))));
    for (int other = 1; other <= 5; ++other) {
      if (other != k) {
        EXPECT_EQ(state().supportLevel[other], 1);
      }
    }
  }
}

TEST_F(ImageTest, EveryLevelAtTheTop) {
  // At level 30 the marker replaces the last cell, column 69, and must not run past the bar.
  state().supportLevel.fill(30);
  script({{key::Esc}});
  run(imageScreen);
  for (int r = 6; r <= 10; ++r) EXPECT_TRUE(shows(r, 40, barWithMarker(30)));
}

TEST_F(ImageTest, MenuWrapsAndRedraws) {
  struct Case {
    float start;
    std::string_view key;
    float after;
    bool markStays;  // Left and Right draw only the programme part
  };
  const Case cases[] = {{1, key::Up, 5, false},   {5, key::Down, 1, false}, {2, key::Up, 1, false},
                        {4, key::Down, 5, false}, {3, key::Left, 3, true},  {3, key::Right, 3, true}};
  // The choice wraps, 1 going up to 5 and 5 going down to 1, while the levels stop at their ends.
  // The mark tells how much was redrawn: changing the choice wipes it, and Left or Right leaves it
  // standing.
  for (const Case& c : cases) {
    state().imageMenuChoice = c.start;
    script({{c.key, true}});
    runUntilScriptEnds(imageScreen);
    EXPECT_EQ(state().imageMenuChoice, c.after) << c.start;
    EXPECT_EQ(markStands(), c.markStays) << c.start;
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(fg(5 + k, 1), k == c.after ? 7 : 8) << c.start;
  }
}

}  // namespace
