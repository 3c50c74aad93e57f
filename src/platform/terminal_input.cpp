/*
 * Two stateless lookups turn curses input into key strings: characters are matched against a few
 * control codes, then the code page, while KEY_* codes map to scan codes.
 */
#include "platform/terminal_input.h"

#include <curses.h>

#include "shell/cp437.h"

namespace terminput {

namespace {

// The count constructor keeps the zero byte; a plain "\0" literal would convert to an empty
// string.
std::string extended(char scanCode) { return std::string(1, '\0') + scanCode; }

}  // namespace

std::string keyForCharacter(char32_t typed) {
  switch (typed) {
    case U'\n':
    case U'\r':
      return "\r";
    case 0x7F:
    case 0x08:
      return "\b";
    case 0:
      // A lone zero byte would read as the start of an extended key.
      return "";
  }
  const int b = cp437::fromUnicode(typed);
  if (b < 0) return "";
  return std::string(1, static_cast<char>(b));
}

std::string keyForFunctionKey(int code) {
  switch (code) {
    case KEY_UP: return extended('H');
    case KEY_DOWN: return extended('P');
    case KEY_LEFT: return extended('K');
    case KEY_RIGHT: return extended('M');
    case KEY_HOME: return extended('G');
    case KEY_END: return extended('O');
    case KEY_PPAGE: return extended('I');
    case KEY_NPAGE: return extended('Q');
    case KEY_IC: return extended('R');
    case KEY_DC: return extended('S');
    case KEY_ENTER: return "\r";
    case KEY_BACKSPACE: return "\b";
    case KEY_F(11): return extended('\x85');
    case KEY_F(12): return extended('\x86');
  }
  // F1 gives 0x3B and F10 gives 0x3B + 9 = 0x44; F11 and F12 fall outside this run, so the switch
  // handles them.
  if (code >= KEY_F(1) && code <= KEY_F(10)) return extended(static_cast<char>(0x3B + code - KEY_F(1)));
  return "";
}

}  // namespace terminput
