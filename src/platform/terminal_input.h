// Turning what the terminal reports into the game's keys: one code page 437
// byte for a character, or a zero byte and the PC scan code for a key
// without one. An empty result means the game has no key for it.
#pragma once

#include <string>

namespace terminput {

// A character as get_wch returns it.
std::string keyForCharacter(char32_t typed);
// A curses KEY_* code.
std::string keyForFunctionKey(int code);

}  // namespace terminput
