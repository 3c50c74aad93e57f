/*
 * Runs the story, credits and help screens on a host with scripted key presses, then checks what
 * is left on the text screen. Each test queues its keys first, runs one screen function, and
 * afterwards compares texts, colours, the cursor and the number of unread keys. The leftover key
 * count shows how much input a screen consumed, so adding or removing a queued key changes what a
 * test proves. The three suites share one fixture, whose table check covers the fixed positions.
 */
#include <gtest/gtest.h>

#include "extras/credits.h"
#include "extras/help.h"
#include "extras/story.h"
#include "screen_test.h"

namespace {

// One text expected at a 1-based screen position, with its foreground colour number.
struct Expect {
  int row, column;
  const char* text;
  int colour;
};

class TextScreenTest : public ScreenTest {
 protected:
  // The colour is compared only at the text's first cell. A word in another colour further along a
  // row therefore needs an entry of its own, as the red word in row 6 of the help screen has.
  void expectAll(std::initializer_list<Expect> expected) {
    for (const Expect& e : expected) {
      EXPECT_TRUE(shows(e.row, e.column, e.text));
      EXPECT_EQ(fg(e.row, e.column), e.colour) << "row " << e.row << ", column " << e.column;
    }
  }
};

using StoryTest = TextScreenTest;

TEST_F(StoryTest, TypesTheWholeStoryEndingOnRow21WithoutScrolling) {
  host.press("x");  // swallowed by the typing, so the final wait runs out
  runUntilScriptEnds(storyScreen);
  EXPECT_EQ(host.keysLeft(), 0u);
  expectAll({
      {7, 1, "     Kuten me kaikki tiedämme, vuonna 1999 sinä kaappasit vallan Suomessa ja", 7},
      {8, 1, "kehitit valtavan armeijan. Suurten sotien jälkeen sait haltuusi koko maailman.", 7},
      {11, 1, "Lopulta vuonna 2002", 7},
      {16, 1, "johtajalle,", 7},
      {20, 1, "ikuinen rauha Eurooppaan jotta kaikki saisivat elää rauhassa...", 7},
      {6, 6, "U", 4},
      {6, 30, "II", 4},
  });
  // Searched for anywhere in the row, so the exact column is left open.
  EXPECT_NE(row(11).find("kapinassa Kederaation armeija löi joukkosi ja"), std::string::npos) << dump();
  EXPECT_NE(row(16).find(", ja lupaus tehdä maapallolle ikuinen rauha"), std::string::npos) << dump();
  // The signature ends in column 77; the cursor stands after it.
  EXPECT_EQ(at(21, 1, 68), std::string(68, ' '));
  EXPECT_TRUE(shows(21, 69, "-"));
  EXPECT_NE(screen().at(21, 77).ch, ' ');
  EXPECT_EQ(console().row(), 21);
  EXPECT_EQ(console().column(), 78);
  EXPECT_EQ(row(22), std::string(80, ' '));
  // The banner is still on rows 1 to 5 in green: nothing scrolled.
  for (int r = 1; r <= 5; ++r) {
    int blocks = 0;
    for (int c = 1; c <= 80; ++c) {
      const unsigned char ch = screen().at(r, c).ch;
      if (ch == ' ') continue;
      // Checked before the colour and count, so a stray character or a block beyond column 76 ends
      // the test at once.
      ASSERT_TRUE(ch == static_cast<unsigned char>("█"_cp[0]) && c <= 76) << "row " << r << ", column " << c;
      EXPECT_EQ(fg(r, c), 2);
      ++blocks;
    }
    // Blank cells are skipped above, so without this count an empty row would pass.
    EXPECT_GT(blocks, 10) << "row " << r;
  }
  EXPECT_NEAR(host.monotonicSeconds(), 10.0, 1.0) << "typing takes about ten seconds";
}

TEST_F(StoryTest, EscDuringTheTypingReturnsAtOnce) {
  host.press("x");
  host.press(key::Esc);
  host.press("y");  // left for the main menu
  run(storyScreen);
  EXPECT_EQ(host.keysLeft(), 1u);
  EXPECT_EQ(console().row(), 7);
  // The story opens with five spaces, so the typed character can't be seen on the screen; only the
  // cursor's move from column 1 to 2 shows it.
  EXPECT_EQ(console().column(), 2) << "one character was typed";
}

using CreditsTest = TextScreenTest;

TEST_F(CreditsTest, TwoColumnsInTheirColours) {
  host.press("x");
  run(creditsScreen);
  EXPECT_EQ(host.keysLeft(), 0u);
  expectAll({
      {4, 1, "IDEA&OHJELMOINTI: Pertti Pökkylä", 2},
      {5, 1, "GRAFIIKAT: ", 3},
      {6, 1, "JOHTAVA BETATESTAAJA: ", 9},
      {7, 1, "BETATESTAJAT: ", 9},
      {9, 1, "THANKS TO: ", 6},
      {11, 1, "Lähes tulkoon koko peli on", 7},
      {13, 1, "musiikin tahdissa. ", 7},
      {14, 1, "                  - 8.11.1999", 7},
      {16, 1, "olemassa, ei olisi tätä", 7},
      {17, 1, "peliäkään...     ", 7},
      {18, 1, "                  -17.11.1999 ", 7},
      {1, 40, "Kaikki pelissä käytetyt nimet", 13},
      {4, 40, "että nimeäsi käytetään loukkaavasti,", 13},
      {7, 40, "ovat paikalllaan. En todellakaan", 13},
      {8, 40, "halua loukata ketään.", 13},
      {10, 40, "Yhteystiedot:", 2},
      {11, 40, "pertti@rimpsusoft.example", 2},
      {12, 40, "www.rimpsusoft.example", 2},
  });
  EXPECT_NE(row(8).find(" JA "), std::string::npos);
  EXPECT_NE(row(12).find("Radio Kuikan"), std::string::npos) << "the station of row 9";
  EXPECT_NE(row(15).find("Pakkaspojat"), std::string::npos) << "the band of row 9";
}

using HelpTest = TextScreenTest;

TEST_F(HelpTest, HintsWithTheRedWordInTheGap) {
  host.press("x");
  run(helpScreen);
  EXPECT_EQ(host.keysLeft(), 0u);
  expectAll({
      {1, 1, "Ongelmia?", 7},
      {2, 1, "Tässä muutama vinkki:", 7},
      {3, 1, "-Kaikkialla toimivat NUOLINÄPPÄIMET, ENTER, ESC.", 7},
      {4, 1, "-Jos tarvitaan muita näppäimiä siitä kerrotaan erikseen.", 7},
      {5, 1, "-Kaikella on merkityksensä!", 7},
      {6, 1, "-Mikäli jokin ei toimi niinkuin pitäisi siitä huomautetaan ", 7},
      {6, 60, "PUNAISELLA", 4},
      {6, 71, "tekstillä.", 7},
  });
  // The row is exactly full: 59 characters, the red word in columns 60 to 69, this gap, then ten
  // more characters ending in column 80.
  EXPECT_TRUE(shows(6, 70, " "));
  EXPECT_EQ(row(7), std::string(80, ' ')) << "the 80-character row did not wrap";
  EXPECT_EQ(console().row(), 7);
}

}  // namespace
