// What a screen takes besides the keys every screen has, for a display that
// draws keys of its own: the console tells its host before each key wait.
#pragma once

#include <string>
#include <vector>

// A menu on the screen whose rows a touch can choose. The display moves
// the highlight there with the menu's own arrow keys, as a player would,
// then presses Enter where Enter does what the row says.
struct MenuOffer {
  int firstRow = 1;  // the screen row of the first item; one item a row
  int count = 0;
  int column = 1;         // where a touch counts: from this column,
  int width = 80;         // this many columns wide
  int chosen = 1;         // the highlighted item, 1..count
  bool sideways = false;  // Left and Right move the highlight, not Up and Down
  bool enter = false;     // Enter then does what the chosen row says
  bool operator==(const MenuOffer&) const = default;
};

// The keys a screen takes besides the arrows, Enter, Esc and Backspace,
// for a display that draws keys of its own (a touch screen).
struct KeyOffer {
  std::string letters;  // the letter keys, code page 437, as typed
  bool number = false;  // a typed number is asked: the digits
  std::vector<MenuOffer> menus;
  bool anyKey = false;  // any key goes on: a touch anywhere on the screen is one
  bool operator==(const KeyOffer&) const = default;
};
