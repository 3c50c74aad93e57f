/*
 * Hires civilians as trainees and sends soldiers home, moving people between the population and
 * the army. Each pass of the outer loop works out the hiring limit afresh and draws the page with
 * it; the inner loop then reads keys until a question has been answered, which starts a new pass,
 * or Esc leaves. The limit shown is thus the same one the typed number is held to.
 */
#include "military/recruitment.h"

#include <cfloat>
#include <cmath>
#include <string>

#include "core/cp437.h"
#include "core/game.h"
#include "core/menu.h"
#include "core/translation.h"

namespace {

// A typed number kept as a single; too large for one is an overflow.
float typedCount(const std::string& answer) {
  const double n = parseNumber(answer);
  // Checked while still a double, since converting a value beyond the range of a single is
  // undefined.
  if (std::fabs(n) > FLT_MAX) fail("Overflow");
  return static_cast<float>(n);
}

// Half of 60 percent of the population, rounded down: 1000 people give at most 300 recruits.
float maxRecruits(const GameState& s) {
  // The 0.6 is a single constant widened to double.
  return static_cast<float>(floorOf(s.population * static_cast<double>(0.6f) / 2));
}

void redraw(Game& game, float recruits) {
  const GameState& s = game.state;
  Console& con = game.console;
  beginScreen(con, TR("K | P | ESC"));

  con.printText(TR("Sotakelpoinen väestö on 18-60 vuotiaita miehiä."));
  con.printText(TR("Heitä on "), LineEnd::Semicolon);
  con.printNumber(recruits, LineEnd::Semicolon);
  con.printText(TRP(" kappaletta.", recruits));
  con.printText(TR("Heidän ruokkiminen/varustaminen maksaa 5 euroa/viikko"));
  con.printText(TR("Budjetista rahaa tulee "), LineEnd::Semicolon);
  con.printNumber(s.weekWeaponsShare, LineEnd::Semicolon);
  con.printText(TRP(" euroa viikossa joka on ", s.weekWeaponsShare), LineEnd::Semicolon);
  con.printNumber(s.budgetShare[1], LineEnd::Semicolon);
  con.printText(TR(" % tuloista."));
  con.printText(TR("Rahaa on "), LineEnd::Semicolon);
  con.printNumber(s.weaponsAccount, LineEnd::Semicolon);
  con.printText(TRP(" euroa sotimiseen", s.weaponsAccount));
  con.printText(TR("Tällä hetkellä armeijan vahvuus on "), LineEnd::Semicolon);
  con.printNumber(s.soldiers, LineEnd::Semicolon);
  con.printText(TRP(" miestä", s.soldiers));
  con.printNumber(s.soldiers, LineEnd::Semicolon);
  con.printText(TRP("sotilaan huolto maksaa ", s.soldiers), LineEnd::Semicolon);
  con.printNumber(s.soldiers * 5, LineEnd::Semicolon);
  con.printText(TRP("euroa/viikko.", s.soldiers * 5));
  // Money and people up to " 1.234567E+09 ", a share up to " 100 ".
  LINE_FITS(1, "Heitä on ", 14, " kappaletta.");
  LINE_FITS(1, "Budjetista rahaa tulee ", 14, " euroa viikossa joka on ", 5, " % tuloista.");
  LINE_FITS(1, "Rahaa on ", 14, " euroa sotimiseen");
  LINE_FITS(1, "Tällä hetkellä armeijan vahvuus on ", 14, " miestä");
  LINE_FITS(1, 14, "sotilaan huolto maksaa ", 14, "euroa/viikko.");
  con.printText(TR("Sotilaat ovat pois väkiluvusta."));
  con.printText("");
  con.printText(TR("P : Palkkaa sotilaita"));
  con.printText(TR("K : Kotiuta sotilaita"));

  con.locate(15, 1);
  con.printText(TR("Sotilaiden koulutus kestää 4 viikkoa."));
  // Only one group trains at a time: the hiring line gives way.
  if (s.trainingWeek > 0) {
    // The row is fixed, so a text added or removed above the hiring line must move this number
    // too. In Finnish both texts are 21 characters long, so nothing of the hiring line shows.
    con.locate(10, 1);
    con.printText(TR("Koulutus on kesken..."));
  }
}

}  // namespace

void recruitmentScreen(Game& game) {
  GameState& s = game.state;
  Console& con = game.console;
  for (;;) {
    const float recruits = maxRecruits(s);
    redraw(game, recruits);
    for (;;) {
      // Set before each key, so the question is asked on the same row whatever was printed last.
      con.locate(12, 1);
      const std::string k = con.nextKey();
      if (isLetterKey(k, TRC("recruitment key", "P")) && s.trainingWeek == 0) {
        float n = typedCount(con.inputLine(TR("Kuinka monta? ")));
        if (n < 0) n = 0;
        // Too large a number is refused outright, not cut down: with a limit of 300, typing 301
        // hires nobody.
        if (n != 0 && n <= recruits) {
          s.trainees = n;
          s.population -= n;
          // Closes hiring while this group trains. The recruits have left the population but are
          // not yet added to the soldiers.
          s.trainingWeek = 1;
        }
        break;
      }
      if (isLetterKey(k, TRC("recruitment key", "K"))) {
        float n = typedCount(con.inputLine(TR("Kuinka monta? ")));
        if (n < 0) n = 0;
        // Here the number is cut down instead: with 50 soldiers, typing 80 sends 50 home, so the
        // population cannot gain people the army never had.
        if (n > s.soldiers) n = static_cast<float>(s.soldiers);
        s.soldiers -= n;
        s.population += n;
        if (s.soldiers < 0) s.soldiers = 0;
        break;
      }
      if (k == key::Esc) return;
    }
  }
}
