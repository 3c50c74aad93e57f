/*
 * Draws the credits on one screen in two columns and waits for a key. The left column is printed
 * line after line from row 1, then the right one is placed row by row at column 40. The left rows
 * follow from the order of the calls alone, so a line added or dropped there shifts those below it
 * against the right column.
 */
#include "extras/credits.h"

#include "core/cp437.h"
#include "core/game.h"
#include "core/translation.h"

void creditsScreen(Game& game) {
  Console& con = game.console;
  con.clear();
  con.setColor(7);
  con.locate(1, 1);
  con.printText("(C) Rimpsu soft 1999");
  // The English line follows, so the Finnish one stays Finnish in any language.
  con.printText(TRC("credits", "Kaikki oikeudet pidätetään."));
  con.printText("All rights reserved.");
  // Rows 4 to 8 and 10 to 12 share their row with a text printed at column
  // 40 below, so they have 39 columns.
  con.setColor(2);
  // TRW only marks the text and its width, so translate() must do the lookup; TR does both.
  con.printText(translate(TRW(39, "IDEA&OHJELMOINTI: Pertti Pökkylä")));
  con.setColor(3);
  con.printText(translate(TRW(39, "GRAFIIKAT: Väinö Väripää")));
  con.setColor(9);
  con.printText(translate(TRW(39, "JOHTAVA BETATESTAAJA: Jaska Jokunen,")));
  con.printText(translate(TRW(39, "BETATESTAJAT: Arvo Ankka, Olli Orava,")));
  con.printText(translate(TRW(39, "Leena Lätkä JA Hessu Hiihtäjä")));
  con.setColor(6);
  // Row 9 has nothing beside it, so this text needs no width.
  con.printText(TR("THANKS TO: Radio Kuikka, Pakkaspojat,"));
  con.printText(translate(TRW(39, "Mummo Mehiläinen JA Sysmän Sisut  ")));
  con.setColor(7);
  con.printText(translate(TRW(39, "Lähes tulkoon koko peli on")));
  con.printText(translate(TRW(39, "koodattu Radio Kuikan soittaman")));
  con.printText(TR("musiikin tahdissa. "));
  con.printText(TR("                  - 8.11.1999"));
  con.printText(TR("Jos Pakkaspojat-yhtyettä ei olisi"));
  con.printText(TR("olemassa, ei olisi tätä"));
  con.printText(TR("peliäkään...     "));
  con.printText(TR("                  -17.11.1999 "));

  con.setColor(13);
  // These stay the Finnish keys until the loop translates them, so the table can be constexpr in
  // any language.
  constexpr std::string_view kNote[] = {
      TRW(40, "Kaikki pelissä käytetyt nimet"),
      TRW(40, "ovat todellakin fiktiivisiä!"),
      TRW(40, "Mikäli sinusta silti tuntuu"),
      TRW(40, "että nimeäsi käytetään loukkaavasti,"),
      TRW(40, "niin ilmoita minulle ja asia"),
      TRW(40, "tullaan korjaamaan. Tosin perustelut"),
      TRW(40, "ovat paikalllaan. En todellakaan"),
      TRW(40, "halua loukata ketään."),
  };
  // The 8 is the number of texts in kNote and must change with it. They fill rows 1 to 8, and the
  // contact lines start at row 10.
  for (int i = 0; i < 8; ++i) {
    con.locate(i + 1, 40);
    con.printText(translate(kNote[i]));
  }
  con.setColor(2);
  con.locate(10, 40);
  con.printText(translate(TRW(40, "Yhteystiedot:")));
  con.locate(11, 40);
  con.printText("pertti@rimpsusoft.example");
  con.locate(12, 40);
  con.printText("www.rimpsusoft.example");
  con.waitKey();
}
