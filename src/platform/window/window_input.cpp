#include "platform/window/window_input.h"

#include "core/cp437.h"

namespace windowinput {

namespace {

std::string extended(char scanCode) { return std::string(1, '\0') + scanCode; }

}  // namespace

std::string keyForKeyDown(SDL_Keycode key, Uint16 modifiers) {
  if (togglesFullScreen(key, modifiers)) return "";
  switch (key) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return "\r";
    case SDLK_ESCAPE: return "\x1b";
    case SDLK_BACKSPACE: return "\b";
    case SDLK_TAB: return "\t";
    case SDLK_UP: return extended('H');
    case SDLK_DOWN: return extended('P');
    case SDLK_LEFT: return extended('K');
    case SDLK_RIGHT: return extended('M');
    case SDLK_HOME: return extended('G');
    case SDLK_END: return extended('O');
    case SDLK_PAGEUP: return extended('I');
    case SDLK_PAGEDOWN: return extended('Q');
    case SDLK_INSERT: return extended('R');
    case SDLK_DELETE: return extended('S');
    case SDLK_F12: return extended('\x86');
  }
  // With Num Lock off the keypad moves, as on the PC.
  if (!(modifiers & KMOD_NUM)) {
    switch (key) {
      case SDLK_KP_8: return extended('H');
      case SDLK_KP_2: return extended('P');
      case SDLK_KP_4: return extended('K');
      case SDLK_KP_6: return extended('M');
    }
  }
  if (key >= SDLK_F1 && key <= SDLK_F10) return extended(static_cast<char>(0x3B + (key - SDLK_F1)));
  return "";
}

std::vector<std::string> keysForText(std::string_view utf8) {
  std::vector<std::string> keys;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const char32_t cp = cp437::decodeUtf8(utf8, i);
    // Control characters come as key presses, and a zero byte would read
    // as the start of an extended key.
    if (cp < 0x20 || cp == 0x7F) continue;
    const int b = cp437::fromUnicode(cp);
    if (b >= 0) keys.emplace_back(1, static_cast<char>(b));
  }
  return keys;
}

bool togglesFullScreen(SDL_Keycode key, Uint16 modifiers) {
  if (key == SDLK_F11) return true;
  return (key == SDLK_RETURN || key == SDLK_KP_ENTER) && (modifiers & KMOD_ALT);
}

}  // namespace windowinput
