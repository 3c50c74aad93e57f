/*
 * Shows the strength of the army and lets the player split it between attack and defence and
 * arrange fitness camps. The key loop edits percentages and flags in the game state; the drawing
 * step turns the percentages into head counts and writes the two ready counts back to that state.
 * So drawing is not only output: it comes once before the first key, and again after each key that
 * is acted on, save Esc.
 */
#include "military/army.h"

#include <string>

#include "core/cp437.h"
#include "core/game.h"
#include "core/menu.h"
#include "core/translation.h"

namespace {

void redraw(Game& game) {
  GameState& s = game.state;
  Console& con = game.console;

  s.attackReadySoldiers = static_cast<float>(floorOf(s.attackReadyPct * s.soldiers / 100));
  s.defenceReadySoldiers = static_cast<float>(floorOf(s.defenceReadyPct * s.soldiers / 100));
  // The rounding remainder goes to defence.
  const float ready = s.attackReadySoldiers + s.defenceReadySoldiers;
  // With 7 soldiers at 50 and 50 percent both floors give 3, so defence becomes 4 and the two
  // groups add up to the whole army again.
  if (ready != s.soldiers) s.defenceReadySoldiers += 1;

  float fit = static_cast<float>(floorOf(s.soldierFitnessPct * s.soldiers / 100));
  // A fitness above 100 percent would otherwise make the unfit count below negative.
  if (fit > s.soldiers) fit = static_cast<float>(s.soldiers);
  // Taken as what is left rather than from its own percentage, so the fraction lost by the floor
  // counts as unfit: 7 soldiers at 50 percent give 3 fit and 4 unfit.
  const float unfit = static_cast<float>(s.soldiers - fit);
  const float counted = fit + unfit;
  if (counted != s.soldiers) fit += 1;

  const std::string_view camp = s.autoFitnessCamp == 1 ? TR("ON") : TR("OFF");

  beginScreen(con, TR("NUOLET | K | A | ESC"));
  con.setColor(2);
  con.printText(TR("          ARMEIJA"));
  con.setColor(7);

  con.printText(TR("Sinulla on"), LineEnd::Semicolon);
  con.printNumber(s.soldiers, LineEnd::Semicolon);
  con.printText(TRP("sotilasta.", s.soldiers));
  LINE_FITS(1, "Sinulla on", 14, "sotilasta.");

  con.printText(TR("Sotilaista"), LineEnd::Semicolon);
  con.printNumber(s.attackReadySoldiers, LineEnd::Semicolon);
  con.printText(TRP("on hyökkäys valmiita. (", s.attackReadySoldiers), LineEnd::Semicolon);
  con.printNumber(s.attackReadyPct, LineEnd::Semicolon);
  con.printText("%)");

  con.printText(TR("Sotilaista"), LineEnd::Semicolon);
  con.printNumber(s.defenceReadySoldiers, LineEnd::Semicolon);
  con.printText(TRP("on puolustus valmiita. (", s.defenceReadySoldiers), LineEnd::Semicolon);
  con.printNumber(s.defenceReadyPct, LineEnd::Semicolon);
  con.printText("%)");

  con.printNumber(fit, LineEnd::Semicolon);
  con.printText(TRP(" sotilasta on huippukunnossa. (", fit), LineEnd::Semicolon);
  con.printNumber(s.soldierFitnessPct, LineEnd::Semicolon);
  con.printText("%)");

  con.printNumber(unfit, LineEnd::Semicolon);
  con.printText(TRP(" sotilasta on rapakunnossa. (", unfit), LineEnd::Semicolon);
  con.printNumber(static_cast<float>(100 - s.soldierFitnessPct), LineEnd::Semicolon);
  con.printText("%)");

  con.printText(TR("Automaattisesti kuntoilu päällä: "), LineEnd::Semicolon);
  con.printText(camp);

  // No count of the fallen is kept.
  con.printText(TR("Olet tapattanut kaikkiaan"), LineEnd::Semicolon);
  con.printNumber(0.0f, LineEnd::Semicolon);
  con.printText(TRP("sotilasta.", 0.0));
  LINE_FITS(1, "Olet tapattanut kaikkiaan", 3, "sotilasta.");
  // Counts of soldiers up to " 1.234567E+09 ", a share up to " 100 ".
  LINE_FITS(1, "Sotilaista", 14, "on hyökkäys valmiita. (", 5, "%)");
  LINE_FITS(1, "Sotilaista", 14, "on puolustus valmiita. (", 5, "%)");
  LINE_FITS(1, 14, " sotilasta on huippukunnossa. (", 5, "%)");
  LINE_FITS(1, 14, " sotilasta on rapakunnossa. (", 5, "%)");

  con.printText("");
  con.printText(TR("Nuolilla nostaa/laskee hyökkäystä/puolustusta"));
  con.printText(TR("K: Pistä sotilaat kuntoleirille"));
  con.printText(TR("A: Automaatti kuntoleiritys"));
}

}  // namespace

void armyScreen(Game& game) {
  GameState& s = game.state;
  Console& con = game.console;
  redraw(game);
  for (;;) {
    const std::string k = con.nextKey();
    if (k == key::Up) {
      if (s.attackReadyPct < 100) {
        s.attackReadyPct += 1;
        // Moves in step with attack, so the sum of the two shares stays as it was; the remainder
        // step in the redraw relies on a sum of 100.
        s.defenceReadyPct -= 1;
      }
    } else if (k == key::Down) {
      if (s.attackReadyPct > 0) {
        s.attackReadyPct -= 1;
        s.defenceReadyPct += 1;
      }
    } else if (isLetterKey(k, TRC("army key", "K"))) {
      // Asking again and saying no cancels a camp already booked.
      s.fitnessCampBooked.clear();
      con.printText(TR("Se maksaa 100000 euroa. Haluatko leirin ? (k/e)"));
      const std::string answer = con.inputLine("???");
      // Only the booking is noted here; no money is taken on this screen. An answer other than yes
      // leaves the booking empty.
      if (isYes(answer)) s.fitnessCampBooked = "on";
    } else if (isLetterKey(k, TRC("army key", "A"))) {
      s.autoFitnessCamp = s.autoFitnessCamp == 1 ? 0 : 1;
    } else if (k == key::Esc) {
      return;
    } else {
      // A key with no meaning here changes nothing, so the screen is not drawn again.
      continue;
    }
    // Needed for the state as well as the screen: without it the ready counts would still follow
    // the old percentages.
    redraw(game);
  }
}
