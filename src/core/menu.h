// What the screens share: the opening of a screen with its key help line,
// a menu's rows and the highlight moving among them with wrap-around.
#pragma once

#include <string>
#include <string_view>

#include "core/console.h"

// The letter keys a key help line names: its items of one character
// ("NUOLET | K | A | ESC" names K and A), as typed, in small letters.
inline std::string keyLineLetters(std::string_view keyHelp) {
  std::string letters;
  for (std::size_t at = 0; at <= keyHelp.size();) {
    std::size_t end = keyHelp.find('|', at);
    if (end == std::string_view::npos) end = keyHelp.size();
    std::string_view item = keyHelp.substr(at, end - at);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (item.size() == 1) {
      const char c = item[0];
      letters += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    at = end + 1;
  }
  return letters;
}

// Prints the key help line where the cursor is, and offers its letter keys
// to a display that draws keys of its own.
inline void printKeyLine(Console& con, std::string_view keyHelp) {
  con.printText(keyHelp);
  con.offerLetters(keyLineLetters(keyHelp));
}

// Clears the screen, prints the key help line at row 22, column 1 in
// light grey, and leaves the cursor at the top left.
inline void beginScreen(Console& con, std::string_view keyHelp) {
  con.clear();
  con.setColor(7);
  con.locate(22, 1);
  printKeyLine(con, keyHelp);
  con.locate(1, 1);
}

// The text with blanks after it to `width` columns, so that it wipes a
// longer one printed there before; a wider text stays whole.
inline std::string padded(std::string_view text, std::size_t width) {
  std::string line(text);
  if (line.size() < width) line.append(width - line.size(), ' ');
  return line;
}

// One row of a menu at the cursor: in `highlight` when it is the chosen
// one, else in dark grey. The colour is all the screen shows of the
// choice; the chosen row is named to the host too, for a screen reader.
inline void printMenuRow(Console& con, std::string_view text, bool chosen, LineEnd end = LineEnd::Newline,
                         int highlight = 7) {
  con.setColor(chosen ? highlight : 8);
  if (chosen)
    con.printCurrent(text, end);
  else
    con.printText(text, end);
}

// The highlighted row of a menu of rows 1..rows after Up and after Down.
inline float rowAbove(float choice, int rows) { return choice <= 1 ? static_cast<float>(rows) : choice - 1; }
inline float rowBelow(float choice, int rows) { return choice >= rows ? 1.0f : choice + 1; }
