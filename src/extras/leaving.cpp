#include "extras/leaving.h"

#include <string>

#include "core/cp437.h"
#include "core/failure.h"
#include "core/game.h"
#include "core/save_file.h"
#include "core/translation.h"

namespace {

constexpr std::string_view kFarewells[] = {
    "See you!!!",
    "What about playing again?",
    "Valtakoura II made in Pökkylä!"_cp,
    "Have a nice day!!!",
    "Muumilaakson Myyrät rules..."_cp,
    "Valtakoura III, shall I make it? ",
    "Don't use drugs or alcohol with this game. It has not tested with those things.",
};

// A full-width row: the text from column 1, blanks to column 80, and the
// block pattern of the maker's mark where asked.
std::string bannerRow(std::string_view text, bool mark) {
  std::string row(text);
  row.resize(kCols, ' ');
  if (mark) {
    for (int c : {66, 67, 70, 71, 72, 73, 74, 75}) row[c - 1] = "█"_cp[0];
  }
  return row;
}

}  // namespace

std::string_view farewellLine(int n) { return kFarewells[n - 1]; }

void leavingScreen(Game& game) {
  Console& con = game.console;
  con.clear();
  con.resetScreen();
  con.setColor(15, 9);
  con.printText(bannerRow(translate(TRW(65, "Rimpsu soft 1999 │ Ohjelmointi: Pertti Pökkylä")), true));
  con.printText(bannerRow(translate(TRW(80, "Kiitos kun pelasit. Toivottavasti palaat ValtakouraII pariin toistekin.")), false));
  con.printText(bannerRow(translate(TRW(65, "Visitoi osoitteessa www.rimpsusoft.example")), true));
  con.printText(bannerRow(translate(TRW(80, "Palutettakin saa lähettää: pertti@rimpsusoft.example")), false));
  con.setColor(7, 0);
  con.reseedFromClock();
  const int n = static_cast<int>(floorOf(con.randomUnit() * 7.0)) + 1;
  con.printText(farewellLine(n));
  con.present();
  throw ProgramEnd{0};
}

// The three lines are the same whatever the failure was.
void errorTrap(Game& game) {
  Console& con = game.console;
  con.printText(TR("Latasitko pelin jota ei ole?"));
  con.printText(TR("Mikäli et... se on huonompi juttu..."));
  con.printText(TR("Haluatko tallentaa pelisi? (k/e)"));
  // The save there may be one the trap could not read: a yes keeps it, and
  // the player is told where before answering.
  if (saveSlot().occupied())
    con.printText(translate(TRW(79, "Jos tallennat, vanha tallennus säilyy tiedostossa save1.tlk.bak.")));
  const std::string answer = con.inputLine("???");
  if (isYes(answer, Capital::Refused)) {
    try {
      saveGame(game.state, OldSave::KeptAsBackup);
    } catch (const RuntimeFailure& second) {
      // The trap is used up: say once what went wrong and stop at once.
      if (con.column() > 1) con.printText("");
      con.printText(second.what());
      con.present();
      throw ProgramEnd{1};
    }
  }
  leavingScreen(game);
}
