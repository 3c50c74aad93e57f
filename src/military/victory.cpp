#include "military/victory.h"

#include <string>

#include "core/cp437.h"
#include "core/game.h"
#include "core/translation.h"
#include "extras/leaving.h"

namespace {

// Hz, duration in clock ticks
struct Note {
  double hz;
  double ticks;
};

constexpr double kWhole = 18.2;
constexpr double kHalf = 9.1;
constexpr double kSixth = 3.0333335;

// The first note is 525 Hz, and the two high notes differ by one hertz:
// that is how the tune has always sounded.
constexpr Note kTune[] = {
    {525, kWhole}, {784, kHalf},   {698, kSixth},  {659, kSixth}, {587, kSixth},  {1047, kWhole},
    {784, kHalf},  {698, kSixth},  {659, kSixth},  {587, kSixth}, {1046, kWhole}, {784, kHalf},
    {698, kSixth}, {659, kSixth},  {698, kSixth},  {587, kWhole},
};

}  // namespace

void victoryScreen(Game& game) {
  Console& con = game.console;
  con.clear();
  con.setColor(2);
  con.printText(TR("Valloitit koko euroopan!!!"));
  con.setColor(7);
  con.printText(TR("Aikamoinen teko. Eihän sitä joka päivä voi tehdä eurooppaan ikuista rauhaa."));
  con.printText(TR("No kumminkin menit pelin läpi ja toivottavasti olet iloinen siitä."));
  // Its row goes on at column 40 with the peace below.
  con.printText(translate(TRW(39, "Eihän tässä voi muuta sanoa kuin, että")));

  for (const Note& note : kTune) con.tone(note.hz, note.ticks);

  con.locate(5, 1);
  con.setColor(7);
  con.printText(TR("Ainakin niin kauan kunnes Valtakoura III ilmestyy..."));
  con.printText(TR("Mikäli pidit pelistä kotisivuiltani voi hakea muitakin hyviä pelejä."));

  // The colour follows the clock, so it changes as often as the
  // hundredths do; the short wait keeps the loop off the CPU.
  for (;;) {
    con.reseedFromClock();
    const int colour = static_cast<int>(floorOf(con.randomUnit() * 15.0)) + 1;
    con.setColor(colour);
    con.locate(4, 40);
    con.printText(TR("Euroopassa on rauha!"));
    if (!con.pollKeyFor(0.01).empty()) break;
  }
  leavingScreen(game);
}
