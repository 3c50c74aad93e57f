#include "extras/story.h"

#include <string>

#include "core/cp437.h"
#include "core/game.h"
#include "core/translation.h"

namespace {

// The first letters of the title word in five-row capitals ('#' a block),
// one glyph every nine columns.
constexpr std::string_view kBigLetters[][5] = {
    {"#   #", "#   #", "#   #", " # # ", "  #  "},  // V
    {" ### ", "#   #", "#####", "#   #", "#   #"},  // A
    {"#    ", "#    ", "#    ", "#    ", "#####"},  // L
    {"#####", "  #  ", "  #  ", "  #  ", "  #  "},  // T
    {" ### ", "#   #", "#####", "#   #", "#   #"},  // A
    {"#   #", "#  # ", "###  ", "#  # ", "#   #"},  // K
    {" ### ", "#   #", "#   #", "#   #", " ### "},  // O
};
constexpr int kBigLetterPitch = 9;

std::string bannerRow(int r) {
  std::string row;
  for (const auto& glyph : kBigLetters) {
    row.resize(row.size() + (row.empty() ? 0 : kBigLetterPitch - 5), ' ');
    for (char c : glyph[r]) row += c == '#' ? "█"_cp[0] : ' ';
  }
  return row;
}

// The rest of the word and the edition mark, one every eight columns.
constexpr std::string_view kBannerTail = "     U       R       A       II";

// Each line is padded to the full row, so the wrap puts it on its own row.
constexpr std::string_view kStory[] = {
    TRW(80, "     Kuten me kaikki tiedämme, vuonna 1999 sinä kaappasit vallan Suomessa ja"),
    TRW(80, "kehitit valtavan armeijan. Suurten sotien jälkeen sait haltuusi koko maailman."),
    TRW(80, "Luulit jo voittaneesi ja saaneesi ikuisen rauhan maan päälle, mutta jo"),
    TRW(80, "vuonna 2001 oli havaittavissa selvää kapinaa Sysmässä (-nimi on enne)."),
    TRW(80, "Lopulta vuonna 2002 Sysmän kapinassa Kederaation armeija löi joukkosi ja"),
    TRW(80, "loi vanhan demokratian joka puolelle maapalloa, paitsi Suomeen. Sait"),
    TRW(80, "edelleenkin pitää paikkasi maamme johtajana, mutta koko armeijasi tuhotiin ja"),
    TRW(80, "talous joutui retuperälle. Nyt eletään vuotta 2003 ja kansa on juuri"),
    TRW(80, "äänestänyt armeijan perustamisen puolesta. Halu kostaa Suur-Saksan"),
    TRW(80, "johtajalle, Adolf Hitsarille, ja lupaus tehdä maapallolle ikuinen rauha"),
    TRW(80, "komentavat sinua valloittamaan Euroopan. Yrität rakentaa armeijaa rauhassa,"),
    TRW(80, "mutta eräät tahot vuotavat tietoa muulle euroopalle. Eurooppa vastaa sinulle"),
    TRW(80, "muodostamalla puolustus vyöhykkeitä kuten Norja-Ruotsi. Sinun on vain tehtävä"),
    TRW(80, "ikuinen rauha Eurooppaan jotta kaikki saisivat elää rauhassa..."),
};
constexpr std::string_view kSignature = "-Rimpsu99";
constexpr int kSignatureEndColumn = 77;

// About ten seconds for the whole text.
constexpr double kSecondsPerCharacter = 0.008;

std::string storyText() {
  std::string text;
  for (std::string_view line : kStory) {
    std::string row(translate(line));
    row.resize(kCols, ' ');
    text += row;
  }
  text += std::string(kSignatureEndColumn - kSignature.size(), ' ');
  text += kSignature;
  return text;
}

// Waits out one character's pause. False when Esc came; other keys are
// swallowed.
bool pauseAfterCharacter(Console& con) {
  const double until = con.monotonicSeconds() + kSecondsPerCharacter;
  for (;;) {
    const double left = until - con.monotonicSeconds();
    if (left <= 0) return true;
    const std::string k = con.pollKeyFor(left);
    if (k == key::Esc) return false;
    if (k.empty()) return true;
  }
}

}  // namespace

void storyScreen(Game& game) {
  Console& con = game.console;
  con.clear();
  con.setColor(2);
  for (int r = 0; r < 5; ++r) con.printText(bannerRow(r));
  con.setColor(4);
  con.printText(kBannerTail);
  con.setColor(7);
  for (char c : storyText()) {
    con.printText(std::string_view(&c, 1), LineEnd::Semicolon);
    if (!pauseAfterCharacter(con)) return;
  }
  con.waitKey();
}
