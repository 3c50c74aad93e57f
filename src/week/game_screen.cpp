/*
 * Runs the main screen of a game: a status panel, a menu of twelve actions and the loop that ties
 * them together. Each pass of gameScreen checks for victory, brings some state values into range,
 * draws the panel and menu and waits for a key. An arrow repaints only the menu; Enter runs the
 * chosen entry of kActions and then starts a new pass, so the panel shows what the action changed.
 * The actions share the one GameState inside Game and hand nothing back. The loop has no return;
 * leaving goes through an exception.
 */
#include "week/game_screen.h"

#include <string_view>

#include "core/cp437.h"
#include "core/failure.h"
#include "core/game.h"
#include "core/menu.h"
#include "core/save_file.h"
#include "core/translation.h"
#include "extras/help.h"
#include "extras/leaving.h"
#include "military/army.h"
#include "military/recruitment.h"
#include "military/victory.h"
#include "military/war_situation.h"
#include "policy/budget.h"
#include "policy/image.h"
#include "policy/parliament.h"
#include "policy/sports.h"
#include "policy/taxes.h"
#include "week/week_advance.h"

namespace {

// A screen fits the menu by having this signature. It must return to bring the player back, since
// gameScreen starts its new pass only then.
struct Action {
  std::string_view text;
  void (*run)(Game&);
};

// A save that cannot be written (no permission, a full disk) must not cost
// the game in progress, as the error trap would: say why and go back to the
// game screen, the old save as it was, so that the player can make room and
// try again.
void saveAction(Game& game) {
  Console& con = game.console;
  OldSave old = OldSave::Replaced;
  // A game a replay handed over would replace a save of another game: the
  // player is asked first, as the error trap asks, and a yes keeps it.
  if (saveSlot().holdsAnotherGame()) {
    con.clear();
    con.setColor(7);
    con.locate(1, 1);
    con.printText(TR("Haluatko tallentaa pelisi? (k/e)"));
    con.printText(translate(TRW(79, "Jos tallennat, vanha tallennus säilyy tiedostossa save1.tlk.bak.")));
    // An answer that isYes does not accept leaves without writing, and the game goes on unsaved.
    if (!isYes(con.inputLine("???"))) return;
    old = OldSave::KeptAsBackup;
  }
  // Only RuntimeFailure is held back here; other exceptions, ProgramEnd among them, pass through.
  // After the message the function returns normally, so gameScreen goes on with the state in
  // memory.
  try {
    saveGame(game.state, old);
  } catch (const RuntimeFailure& failure) {
    con.clear();
    con.setColor(4);
    con.locate(1, 1);
    con.printText(TR("Peliä ei voitu tallentaa!"));
    con.printText(failureReason(failure));
    con.setColor(7);
    con.printText(TR("Vanha tallennus on ennallaan. Paina jotain."));
    con.waitKey();
  }
}

// The action menu, rows 6..17.
constexpr Action kActions[] = {
    {TRW(38, "Eduskuntatalo"), buildingScreen},
    {TRW(38, "Kansanedustajat"), membersScreen},
    {TRW(38, "Budjetti"), budgetScreen},
    {TRW(38, "Urheilu"), sportsScreen},
    {TRW(38, "Sotilaat"), recruitmentScreen},
    {TRW(38, "Verot/tullit/lisät"), taxScreen},
    {TRW(38, "Imago"), imageScreen},
    {TRW(38, "Sotatilanne"), warSituationScreen},
    {TRW(38, "Armeija"), armyScreen},
    {TRW(38, "Help!!!"), helpScreen},
    {TRW(38, "Tallenna peli"), saveAction},
    {TRW(38, "Seuraava viikko"), weekAdvance},
};
// Has to equal the number of entries in kActions, because the menu loop and the key handling index
// up to it. Twelve entries from row 6 end on row 17.
constexpr int kActionCount = 12;

// Money and people in millions with at most two decimals, rounded the way
// the panel always has: through singles, ties to even.
float inMillions(double amount) {
  // Worked through: 1234567 becomes 1.234567, then 123.4567, rounds to 123 and ends as 1.23. A tie
  // goes to the even side: 1125000 gives 112.5, which rounds to 112 and ends as 1.12.
  const float millions = static_cast<float>(amount / 1000000);
  const float hundredths = static_cast<float>(millions * 100.0);
  return static_cast<float>(roundEven(hundredths) / 100);
}

// Leaves the second company named and different from the biggest. The comparison runs twice
// because the first replacement may itself be the biggest company's name: if both fields already
// hold it, the first test stores the same name again, and the second test then puts a third name
// in its place.
void tidy(GameState& s) {
  if (s.soldiers < 0) s.soldiers = 0;
  if (s.secondCompany.empty()) s.secondCompany = "Rimpsu soft";
  if (s.biggestCompany == s.secondCompany) s.secondCompany = "Kymenlaakson Jäte Oy"_cp;
  if (s.biggestCompany == s.secondCompany) s.secondCompany = "Durivaza";
}

// A row sets either single or wide and leaves the other null, because some figures are stored as
// float and others as double. drawPanel tests single and reads through wide when it is null, so a
// row must have one of them.
struct PanelRow {
  std::string_view label;
  float GameState::*single;
  double GameState::*wide;
  std::string_view unitContext;  // "kpl" counts different things
  std::string_view unit;
};

// Rows 3..16 at column 40, in green. Row 15, the camp, is printed apart.
const PanelRow kPanelRows[] = {
    {TRW(22, "Veroprosentti         "), &GameState::taxRate, nullptr, {}, TR_NOOP("%")},
    {TRW(22, "Tulli maksut          "), &GameState::customsFee, nullptr, {}, TRP_NOOP("euroa")},
    {TRW(22, "Eduskuntatalon koko   "), &GameState::buildingLevel, nullptr, {}, TR_NOOP("/20")},
    {TRW(22, "Kansanedustajia       "), &GameState::mpCount, nullptr, "members", TRCP_NOOP("members", "kpl")},
    {TRW(22, "Talouden kunto        "), &GameState::economyPct, nullptr, {}, TR_NOOP("%")},
    {TRW(22, "Kansan tyytyväisyys   "), &GameState::satisfactionPct, nullptr, {}, TR_NOOP("%")},
    {TRW(22, "Sotilaiden lukumäärä  "), nullptr, &GameState::soldiers, "soldiers", TRCP_NOOP("soldiers", "kpl")},
    {TRW(22, "Sotilaiden kunto      "), &GameState::soldierFitnessPct, nullptr, {}, TR_NOOP("%")},
    {TRW(22, "Asetilillä oleva raha "), nullptr, &GameState::weaponsAccount, {}, TRP_NOOP("euroa")},
    {TRW(22, "Olet sodassa          "), &GameState::warCount, nullptr, {}, TRP_NOOP("maan kanssa")},
    {TRW(22, "Suuryrityksiä         "), &GameState::bigCompanies, nullptr, "companies", TRCP_NOOP("companies", "kpl")},
};
// Each row: its label, a figure up to " 1234567890 " (a share up to
// " 100 ", soldiers up to " 12345678 ", members " 200 ", wars " 15 ", big
// companies " 999 "), its unit.
LINE_FITS(40, 22, 5, "%");
LINE_FITS(40, 22, 12, "euroa");
LINE_FITS(40, 22, 4, "/20");
LINE_FITS(40, 22, 5, LINE_TEXT("members", "kpl"));
LINE_FITS(40, 22, 10, LINE_TEXT("soldiers", "kpl"));
LINE_FITS(40, 22, 4, "maan kanssa");
LINE_FITS(40, 22, 5, LINE_TEXT("companies", "kpl"));
// People in millions up to " 123.45 ", the child allowance up to " 1000 ".
LINE_FITS(40, 22, 8, "miljoonaa");
LINE_FITS(40, 22, 6, "senttiä/lapsi");
// The balance up to " 1234567890123 ", in millions up to " 12345.67 ".
LINE_FITS(50, "Saldo ", 15, "euroa");
LINE_FITS(50, "Saldo ", 10, "Miljoonaa Euroa");

// Takes the state as const and only prints it; the values in millions and the camp text are worked
// out by gameScreen. The balance appears twice, in millions on row 1 and in full on row 2.
void drawPanel(Game& game, float balanceMillions, float populationMillions, std::string_view campText) {
  Console& con = game.console;
  const GameState& s = game.state;
  beginScreen(con, TR("NUOLET | ENTER | ESC"));

  con.setColor(9);
  con.locate(1, 1);
  con.printText(translate(TRW(7, "Viikko ")), LineEnd::Semicolon);
  con.printNumber(s.week, LineEnd::Newline);
  con.locate(2, 1);
  con.printText(translate(TRW(7, "Vuosi  ")), LineEnd::Semicolon);
  con.printNumber(s.year, LineEnd::Newline);
  con.locate(2, 50);
  con.printText(TR("Saldo "), LineEnd::Semicolon);
  con.printNumber(s.balance, LineEnd::Semicolon);
  con.printText(TRP("euroa", s.balance));
  con.setColor(14);
  con.locate(1, 50);
  con.printText(TR("Saldo "), LineEnd::Semicolon);
  con.printNumber(balanceMillions, LineEnd::Semicolon);
  con.printText(TR("Miljoonaa Euroa"));

  con.setColor(2);
  con.locate(3, 40);
  con.printText(translate(TRW(22, "Asukkaita             ")), LineEnd::Semicolon);
  con.printNumber(populationMillions, LineEnd::Semicolon);
  con.printText(TR("miljoonaa"));
  // The eleven table rows fill screen rows 4 to 14, and the camp line follows at a fixed row 15. A
  // twelfth entry would land on it unless the lines below were moved.
  int row = 4;
  for (const PanelRow& p : kPanelRows) {
    con.locate(row++, 40);
    con.printText(translate(p.label), LineEnd::Semicolon);
    if (p.single)
      con.printNumber(s.*p.single, LineEnd::Semicolon);
    else
      con.printNumber(s.*p.wide, LineEnd::Semicolon);
    // The unit is picked by the number, so both kinds of figure are brought to double for the one
    // call.
    con.printText(translatePlural(p.unitContext, p.unit, p.single ? double(s.*p.single) : s.*p.wide));
  }
  con.locate(15, 40);
  con.printText(translate(TRW(23, "Automaatti kuntoleiri  ")), LineEnd::Semicolon);
  con.printText(campText, LineEnd::Semicolon);
  con.locate(16, 40);
  con.printText(translate(TRW(22, "Lapsilisät            ")), LineEnd::Semicolon);
  con.printNumber(s.childAllowance, LineEnd::Semicolon);
  con.printText(TRP("senttiä/lapsi", s.childAllowance));
  con.locate(17, 40);
  con.printText(translate(TRW(40, "Maasi suurin yritys on")));
  con.setColor(5);
  con.locate(18, 60);
  con.printText(translate(s.biggestCompany));
  con.setColor(2);
  con.locate(19, 40);
  con.printText(translate(TRW(40, "Maasi toiseksi suurin yritys on")));
  con.setColor(5);
  con.locate(20, 60);
  con.printText(translate(s.secondCompany));
  con.setColor(2);
}

// The labels are 38 columns wide, while the panel lines beside them start at column 40. That is
// why an arrow key can repaint the menu without drawing the panel again.
void drawMenu(Game& game) {
  Console& con = game.console;
  con.setColor(7);
  for (int k = 1; k <= kActionCount; ++k) {
    con.locate(5 + k, 1);
    printMenuRow(con, translate(kActions[k - 1].text), k == game.state.gameMenuChoice);
  }
  con.offerMenu({.firstRow = 6,
                 .count = kActionCount,
                 .column = 1,
                 .width = 38,
                 .chosen = static_cast<int>(game.state.gameMenuChoice),
                 .enter = true});
}

// Countries are numbered from 1, so the loop includes kCountries itself.
int conqueredCount(const GameState& s) {
  int n = 0;
  for (int i = 1; i <= kCountries; ++i)
    if (s.countryStatus[i] == CountryStatus::Conquered) ++n;
  return n;
}

}  // namespace

void gameScreen(Game& game) {
  GameState& s = game.state;
  Console& con = game.console;
  for (;;) {
    // Tested at the start of a pass, so a country conquered during an action counts as soon as
    // that action returns.
    if (conqueredCount(s) == kCountries) victoryScreen(game);
    // This and the corrections below change the state before drawPanel reads it, so the panel
    // shows the values the game goes on with.
    tidy(s);
    const float balanceMillions = inMillions(s.balance);
    const float populationMillions = inMillions(s.population);
    // The rounded-down count is written back and not just shown: 1200.7 becomes 1200 from here on.
    // tidy has already raised a negative count to 0.
    s.soldiers = floorOf(s.soldiers);
    if (s.bigCompanies < 0) s.bigCompanies = 0;
    const std::string_view campText = s.autoFitnessCamp == 1 ? TR("ON") : TR("OFF");
    if (s.soldierFitnessPct > 100) s.soldierFitnessPct = 100;
    drawPanel(game, balanceMillions, populationMillions, campText);

    // passDone ends the pass and so rebuilds the panel; redraw ends only the inner loop, so
    // drawMenu runs again and the panel stays. Other keys set neither, and the inner loop reads
    // the next one.
    for (bool passDone = false; !passDone;) {
      drawMenu(game);
      for (bool redraw = false; !redraw && !passDone;) {
        const std::string k = con.nextKey();
        if (k == key::Up) {
          s.gameMenuChoice = rowAbove(s.gameMenuChoice, kActionCount);
          redraw = true;
        } else if (k == key::Down) {
          s.gameMenuChoice = rowBelow(s.gameMenuChoice, kActionCount);
          redraw = true;
        } else if (k == key::Esc) {
          con.clear();
          con.setColor(7);
          const std::string answer = con.inputLine(TR("Oletko varma ? (k/e)"));
          if (isYes(answer)) leavingScreen(game);
          // The question cleared the screen, so an answer other than yes still has to end the pass
          // to bring the panel back.
          passDone = true;
        } else if (k == key::Enter) {
          // Choices count from 1 and the array from 0: choice 12 runs entry 11, weekAdvance. The
          // index is not checked here, so gameMenuChoice has to stay within 1 to 12.
          kActions[static_cast<int>(s.gameMenuChoice) - 1].run(game);
          passDone = true;
        }
      }
    }
  }
}
