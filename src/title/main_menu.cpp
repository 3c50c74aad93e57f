/*
 * Paints the title page and runs the five-row menu that leads to the rest of the program.
 * titleLoop has two loops: the outer one draws the page, the inner one reads keys, with arrows
 * repainting the menu rows only. Enter acts on the choice; when the story or credits screen
 * returns, the outer loop draws the page again. The function has no return, so control leaves it
 * only by an exception, such as the one that ends the program.
 */
#include "title/main_menu.h"

#include <string>
#include <string_view>

#include "core/cp437.h"
#include "core/game.h"
#include "core/menu.h"
#include "core/save_file.h"
#include "core/translation.h"
#include "extras/credits.h"
#include "extras/leaving.h"
#include "extras/story.h"
#include "week/game_screen.h"

namespace {

// Items are printed in table order and later ones overwrite earlier ones. The flag needs this: the
// blue cells at column 63 in rows 1 and 3 go on top of white strips printed before them.
struct Placed {
  int row;
  int column;
  int color;
  std::string_view text;
};

// The flag, the outline of the country with its sentence, the key hints and
// the menu frame.
constexpr Placed kTitleItems[] = {
    {1, 60, 15, "███████████"_cp},
    {3, 60, 15, "███████████"_cp},
    {2, 60, 1, "███████████"_cp},
    {1, 63, 1, "██"_cp},
    {3, 63, 1, "██"_cp},
    {4, 58, 15, "MADE IN FINLAND"_cp},
    {5, 69, 15, "│"_cp},
    {6, 62, 15, "┌──────┘"_cp},
    {7, 62, 15, "│"_cp},
    {8, 62, 15, "│"_cp},
    {9, 62, 15, "├───.-..-.. ."_cp},
    {10, 62, 15, TRW(19, "│Maa, jossa minä ")},
    {11, 62, 15, TRW(19, ".asun. Luultavasti")},
    {12, 62, 15, TRW(19, "|sinäkin. No kielen")},
    {13, 62, 15, TRW(19, ".ainakin osaat.")},
};

constexpr std::string_view kNotice[] = {
    "(C) Rimpsu soft 1999"_cp,
    TRW(57, "Kaikki oikeudet pidätetään."),
};

// VALTA in large blue letters, KOURA and II in light cyan between them.
constexpr std::string_view kBanner[] = {
    "█ █  ▄▀▄  █    ▀█▀  ▄▀▄"_cp,
    "█ █  █▀█  █     █   █▀█"_cp,
    "▀█▀  ▀ ▀  ▀▀▀   ▀   ▀ ▀"_cp,
};
// Printed one letter at a time by drawTitleScreen, which steps through it by bytes, so the text
// has to stay at one byte per letter.
constexpr std::string_view kBannerSmall = "KOURA";

// Rimpsu in double lines, soft set into its base line.
constexpr std::string_view kLogo[] = {
    "╔══╗"_cp,
    "║╔╗║ ╔╗ ╔╦╦╗ ╔══╗ ╔═══ ╔╗╔╗"_cp,
    "║╚╝╣ ║║ ║║║║ ║╔╗║ ╚══╗ ║║║║"_cp,
    "║╔╗╚╗║║ ║║║║ ║╚╝║ ═══╝ ║╚╝║"_cp,
    "╚╝╚═╝╚╝ ╚╝╚╝ ║╔═╝      ╚══╝"_cp,
    "═════════════║║═soft═══════"_cp,
    "             ╚╝"_cp,
};

constexpr std::string_view kHints[] = {
    TRW(30, "Tässä valikossa,"),
    TRW(30, "kuten melkein kaikissa"),
    TRW(30, "liikutaan NUOLILLA ja"),
    TRW(30, "ENTTERILLÄ ja ESCIÄ "),
    TRW(30, "voi myös käyttää."),
};

constexpr std::string_view kMenuRows[] = {
    TRW(12, "UUSI PELI"), TRW(12, "LATAA PELI"), TRW(12, "STORY"), TRW(12, "INFO"), TRW(12, "EXIT"),
};

void printAt(Console& con, int row, int column, int color, std::string_view text) {
  con.locate(row, column);
  con.setColor(color);
  con.printText(text);
}

void drawMenuRows(Game& game) {
  GameState& s = game.state;
  // The chosen row gets color 2 and the others 8. The second loop passes the chosen row's entry
  // whichever row it prints, so the array has to be filled first.
  for (int k = 1; k <= 5; ++k) s.mainMenuColor[k] = k == s.mainMenuChoice ? 2 : 8;
  for (int k = 1; k <= 5; ++k) {
    game.console.locate(12 + k, 35);
    printMenuRow(game.console, translate(kMenuRows[k - 1]), k == s.mainMenuChoice, LineEnd::Newline,
                 static_cast<int>(s.mainMenuColor[s.mainMenuChoice]));
  }
  // Inside the frame.
  game.console.offerMenu({.firstRow = 13,
                          .count = 5,
                          .column = 33,
                          .width = 14,
                          .chosen = static_cast<int>(s.mainMenuChoice),
                          .enter = true});
}

// The order matters on row 4: the banner's blanks would wipe the small letters if it came after
// them. With a step of 5 those letters land in columns 5, 10, 15, 20 and 25, the gaps between and
// after the large ones.
void drawTitleScreen(Game& game) {
  Console& con = game.console;
  con.clear();
  for (const Placed& p : kTitleItems) printAt(con, p.row, p.column, p.color, translate(p.text));
  for (int i = 0; i < 2; ++i) printAt(con, 1 + i, 1, 7, translate(kNotice[i]));
  for (int i = 0; i < 3; ++i) printAt(con, 3 + i, 1, 1, kBanner[i]);
  for (std::size_t i = 0; i < kBannerSmall.size(); ++i)
    printAt(con, 4, 5 + 5 * static_cast<int>(i), 11, kBannerSmall.substr(i, 1));
  printAt(con, 4, 30, 11, "II");
  for (int i = 0; i < 7; ++i) printAt(con, 6 + i, 1, i < 4 ? 2 : 4, kLogo[i]);
  for (int i = 0; i < 5; ++i) printAt(con, 15 + i, 1, 7, translate(kHints[i]));
  // The frame covers rows 11 to 19 and columns 32 to 47. Its 14 inner columns, 33 to 46, are the
  // area drawMenuRows offers as the menu, so the two have to move together.
  printAt(con, 11, 32, 3, "╔══════════════╗"_cp);
  for (int r = 12; r <= 18; ++r) printAt(con, r, 32, 3, "║              ║"_cp);
  printAt(con, 19, 32, 3, "╚══════════════╝"_cp);
}

}  // namespace

void titleLoop(Game& game) {
  GameState& s = game.state;
  for (;;) {
    drawTitleScreen(game);
    drawMenuRows(game);
    for (bool acted = false; !acted;) {
      const std::string pressed = game.console.nextKey();
      if (pressed == key::Up) {
        s.mainMenuChoice = rowAbove(s.mainMenuChoice, 5);
        drawMenuRows(game);
      } else if (pressed == key::Down) {
        s.mainMenuChoice = rowBelow(s.mainMenuChoice, 5);
        drawMenuRows(game);
      } else if (pressed == key::Enter) {
        switch (static_cast<int>(s.mainMenuChoice)) {
          // No break is needed after gameScreen: it loops without a return and is left only by an
          // exception. The same holds for the next case, which first loads the save into the
          // state.
          case 1: gameScreen(game);
          case 2: loadSave(s); gameScreen(game);
          case 3: storyScreen(game); break;
          case 4: creditsScreen(game); break;
          default: leavingScreen(game);
        }
        acted = true;
      }
    }
  }
}
