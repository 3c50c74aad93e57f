// Turning the browser's keyboard events (their `key` values) into the
// game's keys, and checking a save file a player hands the page. Plain
// code, so that the tests run it natively.
#pragma once

#include <string>
#include <string_view>

namespace webinput {

// The game's key for a DOM keydown: one code page 437 byte for a character,
// or a zero byte and the PC scan code for a key without one; "" for a key
// the game does not know (Shift alone, a dead key) or a browser shortcut
// (a character with Ctrl or Alt held).
std::string keyForDomKey(std::string_view key, bool ctrl, bool alt);

// What is wrong with a file a player hands over as the save, for a
// message in plain words: nothing; it is no save of this game at all (its
// first line does not read as a save's, or it is binary or too large); or
// it is a save damaged from line `damagedLine` on (cut short ends there).
struct SaveFileProblem {
  bool foreign = false;
  int damagedLine = 0;
};
SaveFileProblem saveFileProblem(std::string_view bytes);

}  // namespace webinput
