#include "extras/help.h"

#include "shell/cp437.h"
#include "shell/game.h"

void helpScreen(Game& game) {
  Console& con = game.console;
  con.clear();
  con.setColor(7);
  con.printText("Ongelmia?");
  con.printText("Tässä muutama vinkki:"_cp);
  con.printText("-Kaikkialla toimivat NUOLINÄPPÄIMET, ENTER, ESC."_cp);
  con.printText("-Jos tarvitaan muita näppäimiä siitä kerrotaan erikseen."_cp);
  con.printText("-Kaikella on merkityksensä!"_cp);
  // The gap in the middle is filled by the red word below.
  con.printText("-Mikäli jokin ei toimi niinkuin pitäisi siitä huomautetaan            tekstillä."_cp);
  con.setColor(4);
  con.locate(6, 60);
  con.printText("PUNAISELLA");
  con.waitKey();
}
