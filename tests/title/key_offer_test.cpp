// What each screen offers a display that draws keys of its own: the letters
// its key line names, the digits where a number is asked, the letters of a
// question's answers, and the menus a touch can choose from, in Finnish and
// in English.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/menu.h"
#include "core/translation.h"
#include "screen_test.h"
#include "title/from_the_title.h"

// Read in a failure's message.
void PrintTo(const MenuOffer& m, std::ostream* out) {
  *out << "{row " << m.firstRow << " x" << m.count << ", columns " << m.column << "+" << m.width << ", chosen "
       << m.chosen << (m.sideways ? ", sideways" : "") << (m.enter ? ", Enter" : "") << "}";
}

namespace {

// One row of the table: the keys that lead to a screen and the offer its host must hold when they
// run out.
struct Case {
  const char* what;
  const char* language;
  std::vector<std::string_view> keys;  // from the title, pressed in turn
  // Compared as a whole string, so the order of the letters counts and they are in lower case.
  const char* letters;
  bool number;
  std::vector<MenuOffer> menus;
  bool anyKey = false;
};

const std::string_view E = key::Enter;
const std::string_view U = key::Up;
const std::string_view D = key::Down;

// The items stand on rows 13 to 17, and columns 33 to 46 are the inside of the box whose walls are
// at 32 and 47.
const MenuOffer kTitle{.firstRow = 13, .count = 5, .column = 33, .width = 14, .chosen = 1, .enter = true};
// Twelve items on rows 6 to 17; the 38 columns stop short of the panel, which starts at column 40.
MenuOffer gameMenu(int chosen) {
  return {.firstRow = 6, .count = 12, .column = 1, .width = 38, .chosen = chosen, .enter = true};
}

// The first E takes the new game on the title. The game menu wraps, so its lower items are reached
// upwards: from item 1 four U pass 12, 11 and 10 and stop on 9, Armeija. Menus written without
// field names give first row, count, column, width, chosen, sideways, Enter.
const Case kCases[] = {
    {"the title", "fi", {}, "", false, {kTitle}},
    {"the title after Down", "fi", {D}, "", false, {{kTitle.firstRow, 5, 33, 14, 2, false, true}}},
    {"the game screen", "fi", {E}, "", false, {gameMenu(1)}},
    {"Kansanedustajat", "fi", {E, D, E}, "o", false, {}},
    {"Sotilaat", "fi", {E, D, D, D, D, E}, "kp", false, {}},
    {"Sotilaat asks how many", "fi", {E, D, D, D, D, E, "p"}, "", true, {}},
    {"Armeija", "fi", {E, U, U, U, U, E}, "ka", false, {}},
    {"Armeija asks about the camp", "fi", {E, U, U, U, U, E, "k"}, "ke", false, {}},
    {"Armeija after the answer", "fi", {E, U, U, U, U, E, "k", "e", E}, "ka", false, {}},
    {"Budjetti", "fi", {E, D, D, E}, "", false, {}},
    {"Urheilu", "fi", {E, D, D, D, E}, "", false, {{8, 6, 1, 40, 1, false, true}}},
    // Any key goes on: the menu under the message is not to be chosen.
    {"Urheilu holding a tournament", "fi", {E, D, D, D, E, E}, "", false, {}, true},
    {"Verot/tullit/lisät", "fi", {E, U, U, U, U, U, U, U, E, D}, "", false, {{1, 3, 1, 80, 2, false, false}}},
    {"Imago", "fi", {E, U, U, U, U, U, U, E}, "", false, {{6, 5, 1, 80, 1, false, false}}},
    {"Sotatilanne",
     "fi",
     {E, U, U, U, U, U, E, key::Right, D},
     "",
     false,
     {{1, 15, 1, 39, 2, true, false}, {5, 4, 60, 20, 2, false, true}}},
    // War on the first country, then the attack.
    {"Sotatilanne asks how many attack", "fi", {E, U, U, U, U, U, E, E, U, E}, "", true, {}},
    {"leaving the game screen", "fi", {E, key::Esc}, "ke", false, {}},
    {"back on the game screen", "fi", {E, key::Esc, "e", E}, "", false, {gameMenu(1)}},
    {"Members of parliament", "en", {E, D, E}, "b", false, {}},
    {"Soldiers", "en", {E, D, D, D, D, E}, "dh", false, {}},
    {"Soldiers asks how many", "en", {E, D, D, D, D, E, "h"}, "", true, {}},
    {"Army", "en", {E, U, U, U, U, E}, "ca", false, {}},
    {"Army asks about the camp", "en", {E, U, U, U, U, E, "c"}, "yn", false, {}},
};

TEST(KeyOfferTest, EachScreenOffersTheKeysItTakes) {
  for (const Case& c : kCases) {
    Catalogue catalogue;
    std::string error;
    ASSERT_TRUE(loadLanguage(c.language, catalogue, error)) << error;
    useCatalogue(std::move(catalogue));
    // Each row gets a host and game of its own, so no key, choice or offer is left over from the
    // row before.
    HeadlessHost host;
    Game game(host);
    playFromTheTitle(host, game, c.keys);
    // playFromTheTitle returns when a screen waits with no key left, so this is the offer of the
    // screen the keys led to.
    const KeyOffer& got = host.offered();
    EXPECT_EQ(got.letters, c.letters) << c.what << "\n" << screenText(host.shown());
    EXPECT_EQ(got.number, c.number) << c.what << "\n" << screenText(host.shown());
    EXPECT_EQ(got.menus, c.menus) << c.what << "\n" << screenText(host.shown());
    EXPECT_EQ(got.anyKey, c.anyKey) << c.what << "\n" << screenText(host.shown());
  }
  // The last row was in English and the catalogue outlives this test, so the Finnish texts are put
  // back.
  useCatalogue(Catalogue{});
}

// The bar parts the items and blanks around them don't count. An item of one character gives its
// letter in lower case, a longer one such as ENTER gives none: "D | H | ESC" becomes "dh".
TEST(KeyOfferTest, KeyLineLettersAreItsOneCharacterItems) {
  const std::pair<const char*, const char*> cases[] = {
      {"NUOLET | K | A | ESC", "ka"},
      {"D | H | ESC", "dh"},
      {"O | ESC", "o"},
      {"NUOLET | ENTER | ESC", ""},
      {"", ""},
      {"X|Y", "xy"},
  };
  for (const auto& [line, letters] : cases) EXPECT_EQ(keyLineLetters(line), letters) << line;
}

}  // namespace
