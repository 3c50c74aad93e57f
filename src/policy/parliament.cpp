/*
 * Holds two small screens that depend on the same building level: one files a proposal to raise
 * it, the other adds members up to the limit it sets. Both draw once, loop on keys and return on
 * Esc, drawing again after a change so that the text follows the state. buildingLevel is only read
 * here.
 */
#include "policy/parliament.h"

#include <string>

#include "core/cp437.h"
#include "core/game.h"
#include "core/menu.h"
#include "core/translation.h"

namespace {

// An empty buildingProposal means none is pending, so a second one cannot be filed until something
// clears the field. The same test decides whether the Enter line is printed and whether Enter
// works, which keeps the two in step.
bool canPropose(const GameState& s) { return s.buildingLevel < 20 && s.buildingProposal.empty(); }

void drawBuilding(Game& game) {
  GameState& s = game.state;
  Console& con = game.console;
  beginScreen(con, TR("ENTER | ESC"));
  con.printText(TR("Eduskunta talon taso on "), LineEnd::Semicolon);
  con.printNumber(s.buildingLevel, LineEnd::Semicolon);
  con.printText(TR("/20."));
  LINE_FITS(1, "Eduskunta talon taso on ", 4, "/20.");
  if (canPropose(s)) con.printText(TR("Enter => tee vahvistusehdotus"));
}

void drawMembers(Game& game) {
  GameState& s = game.state;
  Console& con = game.console;
  // Ten members per level: level 4 allows 40, level 20 allows 200. membersScreen applies the same
  // formula to the key, so the two must change together.
  const float most = s.buildingLevel * 10;
  beginScreen(con, TR("O | ESC"));
  con.setColor(7);
  con.printText(TR("Kansanedustajia on "), LineEnd::Semicolon);
  con.printNumber(s.mpCount, LineEnd::Semicolon);
  con.printText(TRCP("members", " kappaletta.", s.mpCount));
  con.printText(TR("Heitä voi maximissaan olla"), LineEnd::Semicolon);
  con.printNumber(most, LineEnd::Semicolon);
  con.printText(TRCP("members", " kappaletta.", most));
  LINE_FITS(1, "Kansanedustajia on ", 7, LINE_TEXT("members", " kappaletta."));
  LINE_FITS(1, "Heitä voi maximissaan olla", 5, LINE_TEXT("members", " kappaletta."));
  con.printText(TR("4000 euro/viikossa/kansanedustaja."));
  con.printText(TR("O : Osta (lahjo) lisää kansanedustajia."));
}

}  // namespace

void buildingScreen(Game& game) {
  GameState& s = game.state;
  Console& con = game.console;
  drawBuilding(game);
  for (;;) {
    const std::string k = con.nextKey();
    if (k == key::Enter && canPropose(s)) {
      // Only filed here; the weekly checks charge for it and raise the level.
      s.buildingProposal = "on";
      con.printText(TR("Teet ehdotuksen. Eduskuntatalon vahvistamiseen menee 3 vikkoa."));
      con.waitKey();
      drawBuilding(game);
    } else if (k == key::Esc) {
      return;
    }
  }
}

void membersScreen(Game& game) {
  GameState& s = game.state;
  Console& con = game.console;
  drawMembers(game);
  for (;;) {
    const std::string k = con.nextKey();
    // The limit is tested before the step: at level 3, 29 becomes 30 and the next press does
    // nothing. Only the count changes here; the balance is left alone.
    if (isLetterKey(k, TRC("members key", "O")) && s.mpCount < s.buildingLevel * 10) {
      s.mpCount += 1;
      drawMembers(game);
    } else if (k == key::Esc) {
      return;
    }
  }
}
