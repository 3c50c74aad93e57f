/*
 * Splits keyboard input between two SDL events so that a key counts once: a key press yields only
 * keys that type nothing, and typed text yields the characters as single code page 437 bytes. The
 * full-screen shortcut is tested before anything else, so F11 and Alt+Enter never reach the game
 * as keys.
 */
#include "platform/window/window_input.h"

#include "core/cp437.h"
#include "core/keys.h"

namespace windowinput {

std::string keyForKeyDown(SDL_Keycode key, Uint16 modifiers) {
  if (togglesFullScreen(key, modifiers)) return "";
  switch (key) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return std::string(::key::Enter);
    case SDLK_ESCAPE: return std::string(::key::Esc);
    case SDLK_BACKSPACE: return std::string(::key::Backspace);
    case SDLK_TAB: return std::string(::key::Tab);
    case SDLK_UP: return std::string(::key::Up);
    case SDLK_DOWN: return std::string(::key::Down);
    case SDLK_LEFT: return std::string(::key::Left);
    case SDLK_RIGHT: return std::string(::key::Right);
    case SDLK_HOME: return std::string(::key::Home);
    case SDLK_END: return std::string(::key::End);
    case SDLK_PAGEUP: return std::string(::key::PageUp);
    case SDLK_PAGEDOWN: return std::string(::key::PageDown);
    case SDLK_INSERT: return std::string(::key::Insert);
    case SDLK_DELETE: return std::string(::key::Delete);
    case SDLK_F12: return std::string(::key::function(12));
  }
  // With Num Lock off the keypad moves, as on the PC.
  if (!(modifiers & KMOD_NUM)) {
    // With Num Lock on, these keys match nothing here and end in "", so their digits can come as
    // typed text.
    switch (key) {
      case SDLK_KP_8: return std::string(::key::Up);
      case SDLK_KP_2: return std::string(::key::Down);
      case SDLK_KP_4: return std::string(::key::Left);
      case SDLK_KP_6: return std::string(::key::Right);
    }
  }
  // SDL numbers F1 to F10 consecutively, so SDLK_F3 gives 1 + 2 = 3.
  if (key >= SDLK_F1 && key <= SDLK_F10) return std::string(::key::function(1 + (key - SDLK_F1)));
  return "";
}

std::vector<std::string> keysForText(std::string_view utf8) {
  std::vector<std::string> keys;
  std::size_t i = 0;
  while (i < utf8.size()) {
    // Decoding moves i on; the loop has no other step, so the continue below relies on it.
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
  // KMOD_ALT holds the bits of both Alt keys, so either one will do.
  return (key == SDLK_RETURN || key == SDLK_KP_ENTER) && (modifiers & KMOD_ALT);
}

}  // namespace windowinput
