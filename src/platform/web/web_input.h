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

// Why a file cannot be taken as the save, in the one line the game's error
// trap would show for it; "" when it is a save the game loads.
std::string saveFileProblem(std::string_view bytes);

}  // namespace webinput
