/*
 * Plays sportsScreen through scripted keys and checks its menu, its colours and what a tournament
 * does to the balance, satisfaction and economy. The result hangs on a draw from 1 to 5 taken
 * after the generator is reseeded from the clock, where 1 means failure. The fixture holds the
 * clock at 43200, so a test can either look for a generator state that gives the draw it wants or
 * repeat the draws on a copy of the generator.
 */
#include "policy/sports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "policy/policy_test.h"

namespace {

using SportsTest = PolicyTest;

// Repeats the draw the screen is expected to make: reseed, then scale the unit value to 1..5. A
// unit of 0.37 gives 1.85, floored to 1, plus 1 is 2. The generator is taken by value, so the
// caller's copy does not move on.
int drawAfterReseed(RandomSource r, double clock) {
  r.reseed(clock);
  return static_cast<int>(std::floor(r.randomUnit() * 5)) + 1;
}

// A generator state whose next draw after reseeding at the clock is `wanted`
// (the reseed keeps only the low byte of the state).
std::uint32_t stateGiving(int wanted, double clock) {
  // With only the low byte surviving the reseed, these 256 states cover every outcome possible at
  // this clock.
  for (std::uint32_t low = 0; low < 256; ++low) {
    RandomSource r;
    r.setState(low);
    if (drawAfterReseed(r, clock) == wanted) return low;
  }
  // Marks the test as failed but does not stop it; the 0 returned below merely lets the caller go
  // on.
  ADD_FAILURE() << "no state gives " << wanted;
  return 0;
}

// In menu order: choice n is kLabels[n - 1] and stands in row 7 + n.
const char* const kLabels[] = {"Jalkapallo", "Tennis", "Murmelipallo", "Jääkiekko", "Koripallo", "Salibandy"};

TEST_F(SportsTest, NewGameView) {
  console().setColor(3);  // what the fields do not cover keeps this colour
  script({{key::Esc}});
  run(sportsScreen);
  EXPECT_TRUE(shows(1, 1, "Rahaa 1000000 euroa käytösä."));
  EXPECT_EQ(fg(1, 1), 14);
  EXPECT_TRUE(shows(2, 1, "Voit järjestää erilaisia urheilukisoja."));
  EXPECT_TRUE(shows(3, 1, "Kisojen onnistuminen nostaa taloutta sekä kansalaisten tyytyväisyytä."));
  EXPECT_TRUE(shows(4, 1, "Jos taas kisat eivät onnistu niin..."));
  EXPECT_TRUE(shows(5, 1, "Kisojen järjestäminen ei tietenkään ole ilmaista..."));
  EXPECT_TRUE(shows(6, 1, "Valittavissa ovat nämä:"));
  EXPECT_EQ(fg(6, 1), 7);
  for (int n = 1; n <= 6; ++n) {
    EXPECT_TRUE(shows(7 + n, 1, kLabels[n - 1]));
    // Colour 7 marks the chosen line and 8 the others; a new game starts on choice 1.
    EXPECT_EQ(fg(7 + n, 1), n == 1 ? 7 : 8);
  }
  EXPECT_TRUE(shows(15, 1, "Jalkapallon maailman cup..."));
  EXPECT_TRUE(shows(16, 1, "4000000 euroa"));
  EXPECT_TRUE(shows(22, 1, "NUOLET | ENTER | ESC"));
}

// Each text is padded to a fixed width, which lets a short one wipe a longer one. The colour shows
// where the padding ends: for choice 1 column 71 has the field's 7 and column 72 still the 3 of
// the cleared screen.
TEST_F(SportsTest, FieldsCoverTheirWidth) {
  const int descriptionWidth[] = {71, 71, 71, 71, 72, 71};
  for (int n = 1; n <= 6; ++n) {
    state().sportsMenuChoice = static_cast<float>(n);
    console().setColor(3);  // cleared cells keep this colour, the fields get 7
    script({{key::Esc}});
    run(sportsScreen);
    const int w = descriptionWidth[n - 1];
    EXPECT_EQ(fg(15, w), 7) << n;
    EXPECT_EQ(fg(15, w + 1), 3) << n;
    EXPECT_EQ(fg(16, 13), 7) << n;
    EXPECT_EQ(fg(16, 14), 3) << n;
  }
}

// One key per case: the choice wraps from 1 to 6 and back, and "x" leaves it alone. Texts of
// different lengths follow each other, so leftovers of the old description or cost would show.
TEST_F(SportsTest, MenuWrapsAndOverwritesTheOldTexts) {
  struct Case {
    float start;
    std::string_view key;
    float after;
    const char* description;
    const char* cost;
  };
  const Case cases[] = {
      {1, key::Up, 6, "Week of Slibandy.", "1000000 euroa"},
      {6, key::Down, 1, "Jalkapallon maailman cup...", "4000000 euroa"},
      {3, key::Down, 4, "Pökkylä Hockey Festival...", "8000000 euroa"},
      {2, key::Down, 3, "Järjestät vielä vähän tuntemattoman murmelipallon kutsuturnauksen...", " 500000 euroa"},
      {4, key::Down, 5, "Hyväntekeväisyys turnaus Suomi VS NBA.", "2000000 euroa"},
      {5, key::Up, 4, "Pökkylä Hockey Festival...", "8000000 euroa"},
      {2, "x", 2, "Epäviralliset Suomen avoimet...", "1000000 euroa"},
  };
  for (const Case& c : cases) {
    seen.clear();
    state().sportsMenuChoice = c.start;
    console().setColor(3);
    // The mark goes on the screen after the first drawing and before the key. There is no Esc, so
    // the run stops at the next wait for a key, with the changed menu still on show.
    script({{c.key, true}});
    runUntilScriptEnds(sportsScreen);
    EXPECT_EQ(state().sportsMenuChoice, c.after) << c.start;
    EXPECT_TRUE(markStands()) << "the menu part alone is drawn again";
    // Counted in CP437, where each character is one byte and one column; in UTF-8 a letter such as
    // "ä" takes two bytes and would push the column too far right.
    const std::size_t length = cp437::fromUtf8(c.description).size();
    EXPECT_TRUE(shows(15, 1, c.description));
    EXPECT_TRUE(blankFrom(screen(), 15, static_cast<int>(length) + 1)) << c.start;
    EXPECT_TRUE(shows(16, 1, c.cost));
    EXPECT_TRUE(blankFrom(screen(), 16, 14));
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(fg(7 + n, 1), n == c.after ? 7 : 8) << c.start;
  }
}

// A balance equal to the price is enough, one euro less is refused and changes nothing. With
// 9000000 and draw 1, tournament 4 leaves 1000000, satisfaction 10 - 16 = -6 and economy 20 - 16 =
// 4.
TEST_F(SportsTest, Attempts) {
  struct Case {
    float tournament;
    double balance;
    int draw;  // 0: no draw, refused
    double balanceAfter;
    float change;  // of satisfaction and economy
    const char* row17;
    const char* row18;
    int colour17, colour18;
  };
  const Case cases[] = {
      {3, 499999, 0, 499999, 0, "Ja millähän rahalla saanen kysyä!!", "", 4, 0},
      {1, 3999999, 0, 3999999, 0, "Ja millähän rahalla saanen kysyä!!", "", 4, 0},
      {3, 500000, 2, 0, 1, "Järjestit murmelipallon kutsuturnauksen.", "Turnaus onnistui totaalisesti!!!", 2, 14},
      {4, 8000000, 5, 0, 16, "Järjestit Pökkylä Hockey Fetivaliin.", "Turnaus onnistui!!!", 2, 14},
      {4, 9000000, 1, 1000000, -16, "Järjestit Pökkylä Hockey Fetivaliin.", "Turnausta haukuttiin!!!", 2, 4},
      {6, 1000000, 1, 0, -2, "Järjestit salibandy kisat.", "Turnaus meni päin 'pyllyä'!!!", 2, 4},
      {5, 2500000, 3, 500000, 4, "Järjestit koripallo turneen.", "Turnausta kehuttiin kaikkialta!!!", 2, 14},
  };
  for (const Case& c : cases) {
    seen.clear();
    initialiseGameState(state());
    state().sportsMenuChoice = c.tournament;
    state().balance = c.balance;
    state().satisfactionPct = 10;
    state().economyPct = 20;
    // The clock here must equal the fixture's, or the screen's own reseed would turn this state
    // into another draw.
    if (c.draw) console().random().setState(stateGiving(c.draw, 43200.0));
    // Enter holds the tournament, "x" dismisses the message and Esc leaves, so before(1) has the
    // message and before(2) the redrawn screen.
    script({{key::Enter}, {"x"}, {key::Esc}});
    run(sportsScreen);
    EXPECT_EQ(state().balance, c.balanceAfter) << c.row17;
    EXPECT_EQ(state().satisfactionPct, 10 + c.change) << c.row17;
    EXPECT_EQ(state().economyPct, 20 + c.change) << c.row17;
    const Screen& message = before(1);
    EXPECT_EQ(textAt(message, 17, 1, static_cast<int>(cp437::fromUtf8(c.row17).size())), c.row17);
    EXPECT_EQ(message.at(17, 1).attr.fg, c.colour17);
    if (c.draw) {
      EXPECT_EQ(textAt(message, 18, 1, static_cast<int>(cp437::fromUtf8(c.row18).size())), c.row18);
      EXPECT_EQ(message.at(18, 1).attr.fg, c.colour18);
    } else {
      EXPECT_TRUE(blankFrom(message, 18, 1));
    }
    // Afterwards the whole screen is drawn again with the new balance.
    EXPECT_TRUE(shows(1, 1, "Rahaa" + numberText(c.balanceAfter, Precision::Double) + " euroa"));
    EXPECT_TRUE(blankFrom(before(2), 17, 1));
  }
}

TEST_F(SportsTest, TwoTournamentsInARowAreBothChargedAndDrawn) {
  state().sportsMenuChoice = 2;
  state().balance = 2000000;
  // A copy, so predicting the draws leaves the console's generator where the screen will find it.
  RandomSource r = console().random();
  // Captures the copy by reference: the second call reseeds from the state the first one left, as
  // the second tournament does.
  const auto draw = [&r] {
    r.reseed(43200.0);
    return static_cast<int>(std::floor(r.randomUnit() * 5)) + 1;
  };
  const int first = draw();
  const int second = draw();
  script({{key::Enter}, {"x"}, {key::Enter}, {"x"}, {key::Enter}, {"x"}, {key::Esc}});
  run(sportsScreen);
  // Both values start at 0 and each tournament moves them by 2, so the sum is 4, 0 or -4.
  const float change = (first > 1 ? 2.0f : -2.0f) + (second > 1 ? 2.0f : -2.0f);
  EXPECT_EQ(state().balance, 0);
  EXPECT_EQ(state().satisfactionPct, change);
  EXPECT_EQ(state().economyPct, change);
  // Two tournaments at 1000000 each use up the money, so the third Enter is refused; its message
  // is what stood while key 5 was awaited.
  EXPECT_EQ(textAt(before(5), 17, 1, 34), "Ja millähän rahalla saanen kysyä!!");
}

}  // namespace
