// Whole screens in English: every text where the Finnish one stands, the
// answers in English letters. The Finnish screens are held by the tests of
// each screen, which run without a catalogue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/translation.h"
#include "military/victory.h"
#include "military/war_situation.h"
#include "policy/parliament.h"
#include "screen_test.h"
#include "title/startup.h"
#include "week/game_screen.h"
#include "week/news_events.h"
#include "week/week_advance.h"

namespace {

// Fixture for the English screens. The catalogue is installed for the whole process and not for
// one game, so it must be in place before a screen is drawn and gone before the next test, or a
// Finnish test would read English.
class EnglishScreenTest : public ScreenTest {
 protected:
  // A fatal failure here makes gtest skip the test body, and the assertion returns before
  // useCatalogue, so no screen is compared with a catalogue that did not load.
  void SetUp() override {
    Catalogue english;
    std::string error;
    ASSERT_TRUE(loadLanguage("en", english, error)) << error;
    useCatalogue(std::move(english));
  }
  // gtest runs this even after a failed SetUp or test body. An empty catalogue brings the Finnish
  // texts back.
  void TearDown() override { useCatalogue(Catalogue{}); }

  // Rows first..first+n-1 without their trailing blanks.
  std::vector<std::string> rows(int first, int n) const {
    std::vector<std::string> out;
    for (int r = first; r < first + n; ++r) {
      std::string text = row(r);
      // find_last_not_of gives npos for a row of blanks, and npos + 1 wraps to 0, so erase(0)
      // empties the string; that is why a blank row stands as "" in the expected lists.
      text.erase(text.find_last_not_of(' ') + 1);
      out.push_back(text);
    }
    return out;
  }
};

TEST_F(EnglishScreenTest, TitleScreen) {
  runUntilScriptEnds([](Game& g) { runProgram(g, "NOFOTO"); });
  const std::vector<std::string> want = {
      "(C) Rimpsu soft 1999                                       ███████████",
      "All rights reserved.                                       ███████████",
      "█ █  ▄▀▄  █    ▀█▀  ▄▀▄                                    ███████████",
      "█ █ K█▀█ O█   U █  R█▀█ A    II                          MADE IN FINLAND",
      "▀█▀  ▀ ▀  ▀▀▀   ▀   ▀ ▀                                             │",
      "╔══╗                                                         ┌──────┘",
      "║╔╗║ ╔╗ ╔╦╦╗ ╔══╗ ╔═══ ╔╗╔╗                                  │",
      "║╚╝╣ ║║ ║║║║ ║╔╗║ ╚══╗ ║║║║                                  │",
      "║╔╗╚╗║║ ║║║║ ║╚╝║ ═══╝ ║╚╝║                                  ├───.-..-.. .",
      "╚╝╚═╝╚╝ ╚╝╚╝ ║╔═╝      ╚══╝                                  │The land where I",
      "═════════════║║═soft═══════    ╔══════════════╗              .live. Probably you",
      "             ╚╝                ║              ║              |too. At least you",
      "                               ║  NEW GAME    ║              .know the language.",
      "                               ║  LOAD GAME   ║",
      "In this menu,                  ║  STORY       ║",
      "as in nearly all of them,      ║  INFO        ║",
      "you move with the ARROWS, and  ║  EXIT        ║",
      "ENTER and ESC                  ║              ║",
      "can be used too.               ╚══════════════╝",
  };
  // Comparing vectors also compares their lengths, so the list must hold exactly as many rows as
  // are asked for, here 19.
  EXPECT_EQ(rows(1, 19), want) << dump();
}

TEST_F(EnglishScreenTest, GameScreenPanelAndMenu) {
  // NEW GAME is highlighted at the start, so one Enter takes it; the script is then empty and the
  // run stops at the game screen's first wait.
  host.press(key::Enter);
  runUntilScriptEnds([](Game& g) { runProgram(g, "NOFOTO"); });
  const std::vector<std::string> want = {
      "Week    1                                        Balance  1 million euros",
      "Year    2003                                     Balance  1000000 euros",
      "                                       Inhabitants            5.2 million",
      "                                       Tax rate               0 %",
      "                                       Customs fee            1 euro",
      "Parliament building                    Parliament building    1 /20",
      "Members of parliament                  Parliament             0 members",
      "Budget                                 State of the economy   0 %",
      "Sports                                 People's satisfaction  0 %",
      "Soldiers                               Army strength          0 soldiers",
      "Taxes/customs/allowance                Soldiers' fitness      0 %",
      "Image                                  Arms account           1 euro",
      "War situation                          At war with            0 countries",
      "Army                                   Industry               1 big company",
      "Help!!!                                Automatic fitness camp OFF",
      "Save game                              Child allowance        1 cent/child",
      "Next week                              Your biggest company is",
      "                                                           Kymenlaakso Waste Co",
      "                                       Your second biggest company is",
      "                                                           Durivaza",
      "",
      "ARROWS | ENTER | ESC",
  };
  EXPECT_EQ(rows(1, 22), want) << dump();
}

// Together with the panel of a new game this holds both forms of several nouns: 0 members, 0
// countries and 1 big company there, 1 member, 1 country and 3 big companies here. Zero takes the
// plural.
TEST_F(EnglishScreenTest, PanelInAOneWarGameCountsInTheSingularAndPlural) {
  state().countryStatus[2] = CountryStatus::AtWar;
  state().warCount = 1;
  state().mpCount = 1;
  state().soldiers = 2;
  state().bigCompanies = 3;
  state().customsFee = 2;
  state().weaponsAccount = 12345678;
  state().childAllowance = 1;
  // gameScreen is called directly, without the title, so the fields set above are what the panel
  // shows.
  runUntilScriptEnds([](Game& g) { gameScreen(g); });
  const std::vector<std::string> want = {
      "                                       Customs fee            2 euros",
      "Parliament building                    Parliament building    1 /20",
      "Members of parliament                  Parliament             1 member",
      "Budget                                 State of the economy   0 %",
      "Sports                                 People's satisfaction  0 %",
      "Soldiers                               Army strength          2 soldiers",
      "Taxes/customs/allowance                Soldiers' fitness      0 %",
      "Image                                  Arms account           12345678 euros",
      "War situation                          At war with            1 country",
      "Army                                   Industry               3 big companies",
      "Help!!!                                Automatic fitness camp OFF",
      "Save game                              Child allowance        1 cent/child",
  };
  EXPECT_EQ(rows(5, 12), want) << dump();
}

// Enter makes the proposal, x answers the wait that follows it and Esc leaves, so the texts wanted
// are those of the earlier waits and not of the last screen.
TEST_F(EnglishScreenTest, ParliamentBuildingOffersAnEnlargement) {
  std::vector<Screen> seen;  // the screen as it stood while each key was awaited
  // push_back stores a copy, which is needed because the host hands over a reference to a screen
  // that goes on being drawn.
  host.setPresentCheck([&](const Screen& shown) { seen.push_back(shown); });
  host.press(key::Enter);
  host.press("x");
  host.press(key::Esc);
  run(buildingScreen);
  // Asserted, not just expected, since seen[0] and seen[1] are read below and would lie outside a
  // shorter vector.
  ASSERT_GE(seen.size(), 2u);
  const auto line = [&](std::size_t shown, int r) {
    std::string text = rowText(seen[shown], r);
    return text.erase(text.find_last_not_of(' ') + 1);
  };
  EXPECT_EQ(line(0, 1), "The parliament building's level is  1 /20.") << screenText(seen[0]);
  EXPECT_EQ(line(0, 2), "Enter => propose an enlargement") << screenText(seen[0]);
  EXPECT_EQ(line(0, 22), "ENTER | ESC") << screenText(seen[0]);
  EXPECT_EQ(line(1, 3), "You make the proposal. Enlarging the parliament building takes 3 weeks.")
      << screenText(seen[1]);
  // The proposal itself lives in the state, so this reaches past the text to what Enter did.
  EXPECT_EQ(state().buildingProposal, "on");
}

TEST_F(EnglishScreenTest, WeekReportLabelsAndFigures) {
  // At 10 % the 5.2 million inhabitants of a new game give the 520000 euros expected in row 1.
  state().taxRate = 10;
  host.press("x");
  run(weekReport);
  const std::vector<std::string> labels = {
      "Taxes collected",    "To arms",         "To keeping the economy up", "To welfare",
      "To propaganda",      "To the account",  "Customs income",            "Through customs",
      "To support",         "To soldiers",     "To soldiers in training",   "To members' wages",
      "To child allowance", "Born",            "Died",                      "Moved in",
      "Moved out",
  };
  for (std::size_t i = 0; i < labels.size(); ++i) {
    // Label i stands on row i + 1, so the 17 labels cover rows 1 to 17.
    const int r = static_cast<int>(i) + 1;
    // Each figure starts at column 33 after its sign's blank, whatever the
    // label's length.
    EXPECT_EQ(at(r, 1, 32), labels[i] + std::string(32 - labels[i].size(), ' ')) << dump();
    // Taxes collected takes 15 columns and 17 blanks, so the 5 of 520000 falls on column 33. A
    // label added to the list may have at most 32 characters, because the unsigned 32 - size()
    // above would wrap for a longer one.
    EXPECT_NE(at(r, 33, 1), " ") << dump();
  }
  EXPECT_EQ(rows(1, 1)[0], "Taxes collected                 520000  euros") << dump();
  EXPECT_EQ(rows(7, 1)[0], "Customs income                  500  euros") << dump();
  // Each count takes the noun it counts, in the number it needs.
  EXPECT_EQ(rows(8, 1)[0], "Through customs                 500  cargoes") << dump();
  EXPECT_EQ(rows(16, 1)[0], "Moved in                        1  person") << dump();
}

TEST_F(EnglishScreenTest, NewsQuestionTakesYes) {
  // The school asks for 10000 euros; "k" is no answer in English, so the
  // item is asked again, and "y" gives the money.
  host.answer("k");
  host.answer("y");
  const double before = state().balance;
  // The item is shown without newsEvents, whose news stands in colour 2, so the colour is set by
  // hand; the checks here read only the text and the balance.
  console().setColor(2);
  run([](Game& g) { showNewsItem(g, 9); });
  const std::vector<std::string> want = {
      "Sippola decides to build a new upper secondary school. Will you give the 10000",
      "euros they ask for their fund? (y/n)",
      "???k",
      "Sippola decides to build a new upper secondary school. Will you give the 10000",
      "euros they ask for their fund? (y/n)",
      "???y",
      "Headmaster Pertti Pulpetti and deputy head Kaija Karttakeppi thank you.",
  };
  EXPECT_EQ(rows(1, 7), want) << dump();
  // The question was put twice but the money goes once, on the answer that was accepted.
  EXPECT_EQ(state().balance, before - 10000);
}

TEST_F(EnglishScreenTest, WarScreenCountriesAndTasks) {
  // Only the status of country 2 is set and not warCount, yet the war screen must say 1 country.
  state().countryStatus[2] = CountryStatus::AtWar;
  host.press(key::Esc);
  run(warSituationScreen);
  const std::vector<std::string> want = {
      " 1  ■ Norway-Sweden           10       Propaganda money  0",
      " 2    Denmark                 50       You are at war with  1  country.",
      " 3    Iceland                 100      Soldiers ready to attack 0",
      " 4    Germany                 750      Neutral",
      " 5    Russia                  1000     Enemies             Declare war",
      " 6    France-Switzerland      500      Conquered           Make peace",
      " 7    Austria-Hungary         1250                         Spread propaganda",
      " 8    Spainugal               150                          Attack",
      " 9    Great Britain           250",
      " 10   Rome                    100",
      " 11   Baltia                  500",
      " 12   Greece                  750",
      " 13   Mid-European Republic   175",
      " 14   Ukraine                 50",
      " 15   Romania                 300",
      "",
      "Declaring war means that you can attack the country, but they can attack too.",
      "",
      "",
      "Left and right arrows choose the target.",
      "Up and down arrows choose the task.",
      "ARROWS | ENTER | ESC",
  };
  EXPECT_EQ(rows(1, 22), want) << dump();
  // Country names start at column 7, and this one is drawn in the colour whose number is its
  // CountryStatus. The values of that enum therefore serve as colours too and can't be renumbered
  // freely.
  EXPECT_EQ(fg(2, 7), static_cast<int>(CountryStatus::AtWar));
}

// The opening of row 4, "Nothing more can be said here but that", is 38 characters long; with the
// blank after it columns 1 to 39 are filled, and "there is peace" starts at column 40. A
// translation with a longer opening would run into that column.
TEST_F(EnglishScreenTest, VictoryLinesLeaveRoomForThePeaceAtColumn40) {
  runUntilScriptEnds(victoryScreen);
  const std::vector<std::string> want = {
      "You conquered the whole of Europe!!!",
      "Quite a feat. It's not every day you get to make eternal peace in Europe.",
      "Anyway, you made it through the game and hopefully you are glad about it.",
      "Nothing more can be said here but that there is peace in Europe!",
      "At least until Valtakoura III comes out...",
      "If you liked the game, you can get more good games from my home page.",
  };
  EXPECT_EQ(rows(1, 6), want) << dump();
}

}  // namespace
