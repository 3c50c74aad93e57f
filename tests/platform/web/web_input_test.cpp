// The browser's keys as the game's, and the check of a save file handed
// to the page.
#include "platform/web/web_input.h"

#include <gtest/gtest.h>

#include <string>

#include "core/game_state.h"
#include "core/save_file.h"

namespace {

TEST(WebInput, DomKeysBecomeTheGamesKeys) {
  struct Case {
    const char* key;
    bool ctrl;
    bool alt;
    // A std::string, because the wanted text may hold a zero byte. The arrow and function keys are
    // a zero followed by a code, and the explicit length of 2 keeps the code from being cut off.
    std::string want;
  };
  // Letters outside ASCII come in as several UTF-8 bytes and go out as one code page 437 byte, so
  // "ä" becomes 0x84. Names such as "Shift" are also several bytes long but must give nothing, so
  // byte length alone cannot tell a character from a key name.
  const Case cases[] = {
      {"Enter", false, false, "\r"},
      {"Escape", false, false, "\x1b"},
      {"Backspace", false, false, "\b"},
      {"Tab", false, false, "\t"},
      {"ArrowUp", false, false, std::string("\0H", 2)},
      {"ArrowDown", false, false, std::string("\0P", 2)},
      {"ArrowLeft", false, false, std::string("\0K", 2)},
      {"ArrowRight", false, false, std::string("\0M", 2)},
      {"Home", false, false, std::string("\0G", 2)},
      {"PageDown", false, false, std::string("\0Q", 2)},
      {"Delete", false, false, std::string("\0S", 2)},
      {"F1", false, false, std::string("\0;", 2)},
      {"F10", false, false, std::string("\0D", 2)},
      {"F12", false, false, std::string("\0\x86", 2)},
      // Arrows keep their meaning with a modifier held.
      {"ArrowUp", true, false, std::string("\0H", 2)},
      {"k", false, false, "k"},
      {"K", false, false, "K"},
      {"5", false, false, "5"},
      {" ", false, false, " "},
      {"ä", false, false, "\x84"},
      {"Ö", false, false, "\x99"},
      {"å", false, false, "\x86"},
      {"é", false, false, "\x82"},
      // Keys the game has no use for, and browser shortcuts.
      {"Shift", false, false, ""},
      {"Dead", false, false, ""},
      {"F11", false, false, ""},
      {"F13", false, false, ""},
      {"Unidentified", false, false, ""},
      {"€", false, false, ""},
      {"r", true, false, ""},
      {"d", false, true, ""},
      {"", false, false, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(webinput::keyForDomKey(c.key, c.ctrl, c.alt), c.want) << c.key;
}

TEST(WebInput, SaveFileProblemIsTheReadersOwnReason) {
  GameState state;
  initialiseGameState(state);
  const std::string save = saveFileText(state);
  // An empty string means the file is accepted; otherwise the text is the reason.
  EXPECT_EQ(webinput::saveFileProblem(save), "");
  EXPECT_EQ(webinput::saveFileProblem(save.substr(0, save.size() / 2)), "Input past end of file");
  EXPECT_EQ(webinput::saveFileProblem(""), "Input past end of file");
  // The length of 4 keeps the zero byte in the string. The whole save that follows does not rescue
  // it.
  EXPECT_EQ(webinput::saveFileProblem(std::string("1,2\0", 4) + save), "Bad file format");
  EXPECT_NE(webinput::saveFileProblem("x" + save.substr(1)), "");
  // 71680 digits with no separator. Here and in the check above only a refusal is required, so the
  // wording may change freely.
  EXPECT_NE(webinput::saveFileProblem(std::string(70 * 1024, '1')), "");
}

}  // namespace
