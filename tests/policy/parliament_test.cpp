/*
 * Drives buildingScreen and membersScreen with scripted keys and checks the drawn text together
 * with the game state left behind. The building tests feed their keys through script(), so
 * before(n) gives the screen as it stood while key n was awaited; the buying test queues keys on
 * the host and looks at the last screen alone. Each key list has to end with Esc, because run()
 * fails a screen that asks for another key once the list is used up.
 */
#include "policy/parliament.h"

#include <gtest/gtest.h>

#include <string>

#include "policy/policy_test.h"

namespace {

using ParliamentTest = PolicyTest;

// The first Enter files the proposal, "x" dismisses the message, the second Enter must do nothing
// and Esc leaves. Filing is free and raises no level at once: the balance stays 1000000, the level
// 1 and the week count 0.
TEST_F(ParliamentTest, FilingAProposal) {
  script({{key::Enter}, {"x"}, {key::Enter}, {key::Esc}});
  run(buildingScreen);
  const Screen& fresh = before(0);
  EXPECT_EQ(textAt(fresh, 1, 1, 31), "Eduskunta talon taso on  1 /20.");
  EXPECT_EQ(textAt(fresh, 2, 1, 29), "Enter => tee vahvistusehdotus");
  EXPECT_EQ(textAt(fresh, 22, 1, 11), "ENTER | ESC");
  EXPECT_EQ(textAt(before(1), 3, 1, 62), "Teet ehdotuksen. Eduskuntatalon vahvistamiseen menee 3 vikkoa.");
  // Filed once: the offer is gone and Enter does nothing more.
  for (std::size_t n : {2u, 3u}) {
    EXPECT_TRUE(blankFrom(before(n), 2, 1)) << n;
    EXPECT_TRUE(blankFrom(before(n), 3, 1)) << n;
  }
  EXPECT_EQ(state().buildingProposal, "on");
  EXPECT_EQ(state().buildingProposalWeeks, 0);
  EXPECT_EQ(state().buildingLevel, 1);
  EXPECT_EQ(state().balance, 1000000);
}

// Level 19 still gets the offer while 20 and 21 do not, so the limit must hold above 20 as well as
// at it. The row with level 5 shows that a pending proposal alone withdraws the offer.
TEST_F(ParliamentTest, OfferOnlyBelowLevel20WithoutAPendingProposal) {
  struct Case {
    float level;
    const char* proposal;
    const char* levelLine;
    bool offered;
  };
  const Case cases[] = {
      {19, "", "Eduskunta talon taso on  19 /20.", true},
      {20, "", "Eduskunta talon taso on  20 /20.", false},
      {21, "", "Eduskunta talon taso on  21 /20.", false},
      {5, "on", "Eduskunta talon taso on  5 /20.", false},
  };
  for (const Case& c : cases) {
    // before(0) counts from the start of the history, so without this each later case would look
    // at the first case's screen.
    seen.clear();
    state().buildingLevel = c.level;
    state().buildingProposal = c.proposal;
    script({{key::Enter}, {"x"}, {key::Esc}});
    run(buildingScreen);
    EXPECT_TRUE(shows(1, 1, c.levelLine));
    EXPECT_EQ(textAt(before(0), 2, 1, 29) == "Enter => tee vahvistusehdotus", c.offered) << c.level;
    EXPECT_EQ(state().buildingProposal, c.offered ? "on" : c.proposal) << c.level;
  }
}

TEST_F(ParliamentTest, MembersNewGameView) {
  script({{key::Esc}});
  run(membersScreen);
  EXPECT_TRUE(shows(1, 1, "Kansanedustajia on  0  kappaletta."));
  EXPECT_TRUE(shows(2, 1, "Heitä voi maximissaan olla 10  kappaletta."));
  EXPECT_TRUE(shows(3, 1, "4000 euro/viikossa/kansanedustaja."));
  EXPECT_TRUE(shows(4, 1, "O : Osta (lahjo) lisää kansanedustajia."));
  EXPECT_TRUE(shows(22, 1, "O | ESC"));
}

// The limit is ten members per level and goes on past level 20: level 21 allows 210. From 9
// members at level 1, "OoO" buys one and the last two keys change nothing.
TEST_F(ParliamentTest, BuyingUpToTenPerLevel) {
  struct Case {
    float level;
    float members;
    std::string_view keys;
    float after;
    const char* maximumLine;
  };
  const Case cases[] = {
      {1, 0, "O", 1, "Heitä voi maximissaan olla 10  kappaletta."},
      {1, 0, "o", 1, "Heitä voi maximissaan olla 10  kappaletta."},
      {1, 9, "OoO", 10, "Heitä voi maximissaan olla 10  kappaletta."},
      {1, 10, "O", 10, "Heitä voi maximissaan olla 10  kappaletta."},
      {2, 10, "O", 11, "Heitä voi maximissaan olla 20  kappaletta."},
      {21, 209, "oo", 210, "Heitä voi maximissaan olla 210  kappaletta."},
      {1, 0, "xP0", 0, "Heitä voi maximissaan olla 10  kappaletta."},
  };
  for (const Case& c : cases) {
    state().buildingLevel = c.level;
    state().mpCount = c.members;
    host.type(c.keys);
    host.press(key::Esc);
    run(membersScreen);
    EXPECT_EQ(state().mpCount, c.after) << c.keys << " at " << c.level;
    EXPECT_TRUE(shows(1, 1, "Kansanedustajia on " + numberText(c.after, Precision::Single) + "  kappaletta."));
    EXPECT_TRUE(shows(2, 1, c.maximumLine));
  }
}

}  // namespace
