// Turning SDL's keys and typed text into the game's keys: one code page 437
// byte for a character, or a zero byte and the PC scan code for a key
// without one.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>
#include <vector>

namespace windowinput {

// A key pressed (SDL_KEYDOWN). Keys that type a character give "": their
// character comes as text input, in the keyboard layout's own form.
std::string keyForKeyDown(SDL_Keycode key, Uint16 modifiers);
// The keys of a piece of typed text (SDL_TEXTINPUT, UTF-8); characters that
// code page 437 has no byte for are left out.
std::vector<std::string> keysForText(std::string_view utf8);
// F11 and Alt+Enter switch between the window and full screen.
bool togglesFullScreen(SDL_Keycode key, Uint16 modifiers);

}  // namespace windowinput
