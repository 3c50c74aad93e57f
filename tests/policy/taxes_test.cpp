/*
 * Checks taxScreen: three values in rows 1 to 3, chosen with up and down and changed with left and
 * right, and a help text from row 7 that follows the choice. Tests that end their script with Esc
 * use run(), while the menu test leaves Esc out and inspects the screen at the next wait for a
 * key. Colours are compared as well as text, since padding blanks can be told from cleared cells
 * by colour alone.
 */
#include "policy/taxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "policy/policy_test.h"

namespace {

using TaxTest = PolicyTest;

// Indexed by menu choice minus one; line i of a text belongs in row 7 + i.
const std::vector<std::string> kHelp[3] = {
    {"Veroprosentti on juuri se mikä sen pitäisikin olla. Paitsi että maassamme",
     "jokainen maksaa vain korkeintaan yhden euron viikossa veroa.",
     "Kaikki saavat muuten rahansa puhtaana käteen ja veroja maksetaan vain  yhdestä",
     "eurosta. Kaikki on muutenkin halvempaa."},
    {"Mitä suurempaa osaa pyydät tullilastista sitä vähemmän lasteja tulee.",
     "Mutta toisaalta jos pyydät vähän, saat vähän."},
    {"Lapsilisiä maksetaan lapsille jotka ovat 0-18 vuotiata. Mitä enemmän rahaa",
     "maksetaan sitä kannattavampaa on perheen perustaminen ja sitä enemmän tulee", "asukkaita."},
};

TEST_F(TaxTest, NewGameView) {
  // Cleared cells take this colour, so the padded help fields show as 7.
  console().setColor(3);
  script({{key::Esc}});
  run(taxScreen);
  EXPECT_TRUE(shows(1, 1, "Veroprosentti on        0 ."));
  EXPECT_TRUE(shows(2, 1, "Tullimaksu/lasti        1 euroa"));
  EXPECT_TRUE(shows(3, 1, "Lapsilisät              1 senttiä/lapsi"));
  EXPECT_TRUE(blankFrom(screen(), 3, 40));
  EXPECT_EQ(fg(1, 1), 7);
  EXPECT_EQ(fg(2, 1), 8);
  EXPECT_EQ(fg(3, 30), 8);
  for (std::size_t i = 0; i < kHelp[0].size(); ++i) EXPECT_TRUE(shows(7 + static_cast<int>(i), 1, kHelp[0][i]));
  for (int r : {7, 8, 10}) {
    EXPECT_EQ(fg(r, 79), 7) << r;
    EXPECT_EQ(fg(r, 80), 3) << r;
  }
  // Row 9 is checked apart because its field ends one column earlier than those of rows 7, 8 and
  // 10.
  EXPECT_EQ(fg(9, 78), 7);
  EXPECT_EQ(fg(9, 79), 3);
  EXPECT_TRUE(shows(22, 1, "NUOLET | ESC"));
}

TEST_F(TaxTest, MenuWrapsAndShowsItsHelp) {
  struct Case {
    float start;
    std::string_view key;
    int after;
  };
  const Case cases[] = {{1, key::Up, 3}, {3, key::Down, 1}, {1, key::Down, 2}, {2, key::Down, 3}, {3, key::Up, 2}};
  for (const Case& c : cases) {
    seen.clear();
    state().taxMenuChoice = c.start;
    console().setColor(3);
    script({{c.key}});
    runUntilScriptEnds(taxScreen);
    EXPECT_EQ(state().taxMenuChoice, c.after) << c.start;
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(fg(r, 1), r == c.after ? 7 : 8) << c.start;
    const std::vector<std::string>& help = kHelp[c.after - 1];
    for (std::size_t i = 0; i < help.size(); ++i) {
      const int r = 7 + static_cast<int>(i);
      EXPECT_TRUE(shows(r, 1, help[i])) << c.start;
      EXPECT_EQ(fg(r, 79), 7) << c.start;
    }
    // Texts have two to four lines, so a shorter one must blank the rest. The second has two,
    // which leaves rows 9 and 10 to be empty.
    for (int r = 7 + static_cast<int>(help.size()); r <= 10; ++r) EXPECT_TRUE(blankFrom(screen(), r, 1)) << r;
  }
}

// Each key moves the value by 1, and at 0 or 100 a step outwards changes nothing.
TEST_F(TaxTest, ValuesStayWithin0To100) {
  struct Case {
    float row;
    float start;
    std::string_view key;
    float after;
  };
  const Case cases[] = {
      {1, 0, key::Left, 0},   {1, 100, key::Right, 100}, {1, 0, key::Right, 1}, {2, 1, key::Left, 0},
      {2, 100, key::Left, 99}, {3, 99, key::Right, 100},  {3, 100, key::Right, 100},
  };
  // Pointers to members let a case pick its field by menu row: row 2 gives fields[1], the customs
  // fee.
  float GameState::*const fields[] = {&GameState::taxRate, &GameState::customsFee, &GameState::childAllowance};
  for (const Case& c : cases) {
    initialiseGameState(state());
    const int row = static_cast<int>(c.row);
    state().taxMenuChoice = c.row;
    state().*fields[row - 1] = c.start;
    script({{c.key}, {key::Esc}});
    run(taxScreen);
    EXPECT_EQ(state().*fields[row - 1], c.after) << c.row << " " << c.start;
    // One column more than the number is read to catch a leftover digit. Going from 100 to 99, "
    // 99" fills columns 24 to 26 and column 27 must lose the last 0 of " 100".
    EXPECT_EQ(at(row, 24, numberText(c.after, Precision::Single).size() + 1),
              numberText(c.after, Precision::Single) + " ");
    // The two values not chosen must keep their new game settings: 0 for the tax rate, 1 for the
    // others.
    for (int other = 1; other <= 3; ++other) {
      if (other != row) {
        EXPECT_EQ(state().*fields[other - 1], other == 1 ? 0.0f : 1.0f);
      }
    }
  }
}

}  // namespace
