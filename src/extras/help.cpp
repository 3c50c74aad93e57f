/*
 * Prints one fixed page of hints and returns after a key, with nothing in the game's state
 * changed.
 */
#include "extras/help.h"

#include "core/cp437.h"
#include "core/game.h"
#include "core/translation.h"

void helpScreen(Game& game) {
  Console& con = game.console;
  con.clear();
  con.setColor(7);
  con.printText(TR("Ongelmia?"));
  con.printText(TR("Tässä muutama vinkki:"));
  con.printText(TR("-Kaikkialla toimivat NUOLINÄPPÄIMET, ENTER, ESC."));
  con.printText(TR("-Jos tarvitaan muita näppäimiä siitä kerrotaan erikseen."));
  con.printText(TR("-Kaikella on merkityksensä!"));
  // The gap in the middle is filled by the red word below.
  con.printText(TR("-Mikäli jokin ei toimi niinkuin pitäisi siitä huomautetaan            tekstillä."));
  con.setColor(4);
  // Row 6 holds the sixth text printed since the clear. Its Finnish words end at column 58, so ten
  // letters from column 60 leave a blank on either side.
  con.locate(6, 60);
  con.printText(translate(TRW(12, "PUNAISELLA")));
  WORD_IN_GAP(60, "-Mikäli jokin ei toimi niinkuin pitäisi siitä huomautetaan            tekstillä.", "PUNAISELLA");
  con.waitKey();
}
