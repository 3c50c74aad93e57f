#include "military/army.h"

#include <string>

#include "shell/cp437.h"
#include "shell/game.h"
#include "shell/menu.h"

namespace {

void redraw(Game& game) {
  GameState& s = game.state;
  Console& con = game.console;

  s.attackReadySoldiers = static_cast<float>(floorOf(s.attackReadyPct * s.soldiers / 100));
  s.defenceReadySoldiers = static_cast<float>(floorOf(s.defenceReadyPct * s.soldiers / 100));
  // The rounding remainder goes to defence.
  const float ready = s.attackReadySoldiers + s.defenceReadySoldiers;
  if (ready != s.soldiers) s.defenceReadySoldiers += 1;

  float fit = static_cast<float>(floorOf(s.soldierFitnessPct * s.soldiers / 100));
  if (fit > s.soldiers) fit = static_cast<float>(s.soldiers);
  const float unfit = static_cast<float>(s.soldiers - fit);
  const float counted = fit + unfit;
  if (counted != s.soldiers) fit += 1;

  const std::string_view camp = s.autoFitnessCamp == 1 ? "ON" : "OFF";

  beginScreen(con, "NUOLET | K | A | ESC");
  con.setColor(2);
  con.printText("          ARMEIJA");
  con.setColor(7);

  con.printText("Sinulla on", LineEnd::Semicolon);
  con.printNumber(s.soldiers, LineEnd::Semicolon);
  con.printText("sotilasta.");

  con.printText("Sotilaista", LineEnd::Semicolon);
  con.printNumber(s.attackReadySoldiers, LineEnd::Semicolon);
  con.printText("on hyökkäys valmiita. ("_cp, LineEnd::Semicolon);
  con.printNumber(s.attackReadyPct, LineEnd::Semicolon);
  con.printText("%)");

  con.printText("Sotilaista", LineEnd::Semicolon);
  con.printNumber(s.defenceReadySoldiers, LineEnd::Semicolon);
  con.printText("on puolustus valmiita. (", LineEnd::Semicolon);
  con.printNumber(s.defenceReadyPct, LineEnd::Semicolon);
  con.printText("%)");

  con.printNumber(fit, LineEnd::Semicolon);
  con.printText(" sotilasta on huippukunnossa. (", LineEnd::Semicolon);
  con.printNumber(s.soldierFitnessPct, LineEnd::Semicolon);
  con.printText("%)");

  con.printNumber(unfit, LineEnd::Semicolon);
  con.printText(" sotilasta on rapakunnossa. (", LineEnd::Semicolon);
  con.printNumber(static_cast<float>(100 - s.soldierFitnessPct), LineEnd::Semicolon);
  con.printText("%)");

  con.printText("Automaattisesti kuntoilu päällä: "_cp, LineEnd::Semicolon);
  con.printText(camp);

  // No count of the fallen is kept.
  con.printText("Olet tapattanut kaikkiaan", LineEnd::Semicolon);
  con.printNumber(0.0f, LineEnd::Semicolon);
  con.printText("sotilasta.");

  con.printText("");
  con.printText("Nuolilla nostaa/laskee hyökkäystä/puolustusta"_cp);
  con.printText("K: Pistä sotilaat kuntoleirille"_cp);
  con.printText("A: Automaatti kuntoleiritys");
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
        s.defenceReadyPct -= 1;
      }
    } else if (k == key::Down) {
      if (s.attackReadyPct > 0) {
        s.attackReadyPct -= 1;
        s.defenceReadyPct += 1;
      }
    } else if (k == "k" || k == "K") {
      // Asking again and saying no cancels a camp already booked.
      s.fitnessCampBooked.clear();
      con.printText("Se maksaa 100000 euroa. Haluatko leirin ? (k/e)");
      const std::string answer = con.inputLine("???");
      if (answer == "k" || answer == "K") s.fitnessCampBooked = "on";
    } else if (k == "a" || k == "A") {
      s.autoFitnessCamp = s.autoFitnessCamp == 1 ? 0 : 1;
    } else if (k == key::Esc) {
      return;
    } else {
      continue;
    }
    redraw(game);
  }
}
