#include "extras/credits.h"

#include "shell/cp437.h"
#include "shell/game.h"

void creditsScreen(Game& game) {
  Console& con = game.console;
  con.clear();
  con.setColor(7);
  con.locate(1, 1);
  con.printText("(C) Rimpsu soft 1999");
  con.printText("Kaikki oikeudet pidätetään."_cp);
  con.printText("All rights reserved.");
  con.setColor(2);
  con.printText("IDEA&OHJELMOINTI: Pertti Pökkylä"_cp);
  con.setColor(3);
  con.printText("GRAFIIKAT: Väinö Väripää"_cp);
  con.setColor(9);
  con.printText("JOHTAVA BETATESTAAJA: Jaska Jokunen,");
  con.printText("BETATESTAJAT: Arvo Ankka, Olli Orava,");
  con.printText("Leena Lätkä JA Hessu Hiihtäjä"_cp);
  con.setColor(6);
  con.printText("THANKS TO: Radio Kuikka, Pakkaspojat,");
  con.printText("Mummo Mehiläinen JA Sysmän Sisut  "_cp);
  con.setColor(7);
  con.printText("Lähes tulkoon koko peli on"_cp);
  con.printText("koodattu Radio Kuikan soittaman");
  con.printText("musiikin tahdissa. ");
  con.printText("                  - 8.11.1999");
  con.printText("Jos Pakkaspojat-yhtyettä ei olisi"_cp);
  con.printText("olemassa, ei olisi tätä"_cp);
  con.printText("peliäkään...     "_cp);
  con.printText("                  -17.11.1999 ");

  con.setColor(13);
  constexpr std::string_view kNote[] = {
      "Kaikki pelissä käytetyt nimet"_cp,
      "ovat todellakin fiktiivisiä!"_cp,
      "Mikäli sinusta silti tuntuu"_cp,
      "että nimeäsi käytetään loukkaavasti,"_cp,
      "niin ilmoita minulle ja asia",
      "tullaan korjaamaan. Tosin perustelut",
      "ovat paikalllaan. En todellakaan",
      "halua loukata ketään."_cp,
  };
  for (int i = 0; i < 8; ++i) {
    con.locate(i + 1, 40);
    con.printText(kNote[i]);
  }
  con.setColor(2);
  con.locate(10, 40);
  con.printText("Yhteystiedot:");
  con.locate(11, 40);
  con.printText("pertti@rimpsusoft.example");
  con.locate(12, 40);
  con.printText("www.rimpsusoft.example");
  con.waitKey();
}
