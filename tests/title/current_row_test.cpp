// Every menu names its highlighted row to the host, for a screen reader:
// exactly the cells the highlight's colour marks, on whatever screen the
// keys lead to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/keys.h"
#include "screen_test.h"
#include "title/from_the_title.h"

namespace {

struct Case {
  const char* what;
  std::vector<std::string_view> keys;  // from the title screen
  std::string current;                 // "" where no menu is shown
  int highlight;                       // its colour
};

// The span the host was told is checked twice against the last screen shown: its text must be the
// expected row, and its cells must carry the highlight's colour.
TEST(CurrentRow, EachMenuNamesTheRowItsColourMarks) {
  using namespace key;
  // Esc is expected to come back to the row that opened the screen: two Downs from Eduskuntatalo
  // reach Budjetti, Enter opens the budget, and Esc lands on Budjetti again.
  const Case cases[] = {
      {"the title", {}, "UUSI PELI", 2},
      {"the title after Up", {Up}, "EXIT", 2},
      {"the game screen", {Enter}, "Eduskuntatalo", 7},
      {"the game screen after Down", {Enter, Down}, "Kansanedustajat", 7},
      {"the budget", {Enter, Down, Down, Enter}, "Aseisiin", 7},
      {"the budget after Right", {Enter, Down, Down, Enter, Right}, "Talouteen", 7},
      {"the sports", {Enter, Down, Down, Down, Enter, Down}, "Tennis", 7},
      {"the taxes", {Enter, Up, Up, Up, Up, Up, Up, Up, Enter, Down}, "Tullimaksu/lasti", 7},
      {"the image", {Enter, Up, Up, Up, Up, Up, Up, Enter}, "Urheilijoiden tukeminen", 7},
      {"the war situation", {Enter, Up, Up, Up, Up, Up, Enter, Down}, "Tee rauha", 7},
      {"back on the game screen", {Enter, Down, Down, Enter, Esc}, "Budjetti", 7},
      {"help, which has none", {Enter, Up, Up, Up, Enter}, "", 0},
      {"the week's report, which has none", {Enter, Up, Enter}, "", 0},
  };
  for (const Case& c : cases) {
    // A new host and game for each case, so no selected row carries over from the case before.
    HeadlessHost host;
    Game game(host);
    playFromTheTitle(host, game, c.keys);
    const CellSpan told = host.current();
    const Screen& shown = host.shown();
    // Width 0 stands for no current row; the highlight is not looked at then.
    if (c.current.empty()) {
      EXPECT_EQ(told.width, 0) << c.what << "\n" << screenText(shown);
      continue;
    }
    // With width 0 the colour loop below would check nothing, so the test stops here.
    ASSERT_GT(told.width, 0) << c.what << "\n" << screenText(shown);
    std::string text = textAt(shown, told.row, told.column, told.width);
    // The span may be wider than its text. For a row of blanks the search gives npos, and npos + 1
    // wraps to 0, which empties the string.
    text.erase(text.find_last_not_of(' ') + 1);
    EXPECT_EQ(text, c.current) << c.what << "\n" << screenText(shown);
    for (int col = told.column; col < told.column + told.width; ++col)
      EXPECT_EQ(shown.at(told.row, col).attr.fg, c.highlight) << c.what << " at column " << col;
  }
}

}  // namespace
