/*
 * Checks how typed characters and curses key codes become the byte strings the game reads as keys:
 * one CP437 byte, a NUL and a second byte for extended keys, or an empty string for input to be
 * ignored.
 */
#include <curses.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/terminal_input.h"

namespace {

using namespace std::string_literals;

TEST(TerminalKeys, Characters) {
  const struct {
    char32_t typed;
    std::string key;
  } cases[] = {
      {U'k', "k"},
      {U'K', "K"},
      {U' ', " "},
      {U'\n', "\r"},
      {U'\r', "\r"},
      {0x1B, "\x1b"},
      {0x7F, "\b"},
      {0x08, "\b"},
      {U'ä', "\x84"},
      {U'Ä', "\x8e"},
      {U'ö', "\x94"},
      {U'Ö', "\x99"},
      {U'å', "\x86"},
      {U'Å', "\x8f"},
      {U'€', ""},   // no such byte: ignored
      {U'ł', ""},
      {0, ""},      // would read as half an extended key
  };
  for (const auto& c : cases)
    EXPECT_EQ(terminput::keyForCharacter(c.typed), c.key) << "U+" << std::hex << static_cast<unsigned>(c.typed);
}

TEST(TerminalKeys, FunctionKeys) {
  const struct {
    int code;
    // The s suffix keeps the leading NUL, where a plain literal would convert to an empty string.
    // That NUL is all that tells F12, "\0\x86", from å, "\x86".
    std::string key;
  } cases[] = {
      {KEY_UP, "\0H"s},     {KEY_DOWN, "\0P"s},   {KEY_LEFT, "\0K"s},  {KEY_RIGHT, "\0M"s},
      {KEY_HOME, "\0G"s},   {KEY_END, "\0O"s},    {KEY_DC, "\0S"s},    {KEY_F(1), "\0;"s},
      {KEY_F(10), "\0D"s},  {KEY_F(12), "\0\x86"s}, {KEY_ENTER, "\r"}, {KEY_BACKSPACE, "\b"},
      {KEY_MOUSE, ""},      {KEY_RESIZE, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(terminput::keyForFunctionKey(c.code), c.key) << "code " << c.code;
}

}  // namespace
