#include "platform/window/window_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/keys.h"

namespace {

using namespace std::string_literals;

TEST(WindowInput, KeysWithoutACharacter) {
  struct Case {
    SDL_Keycode key;
    Uint16 mod;
    std::string expected;
  };
  const Case cases[] = {
      {SDLK_UP, KMOD_NONE, std::string(key::Up)},
      {SDLK_DOWN, KMOD_NONE, std::string(key::Down)},
      {SDLK_LEFT, KMOD_NONE, std::string(key::Left)},
      {SDLK_RIGHT, KMOD_NONE, std::string(key::Right)},
      {SDLK_RETURN, KMOD_NONE, std::string(key::Enter)},
      {SDLK_KP_ENTER, KMOD_NONE, std::string(key::Enter)},
      {SDLK_ESCAPE, KMOD_NONE, std::string(key::Esc)},
      {SDLK_BACKSPACE, KMOD_NONE, std::string(key::Backspace)},
      {SDLK_HOME, KMOD_NONE, std::string(key::Home)},
      {SDLK_DELETE, KMOD_NONE, std::string(key::Delete)},
      {SDLK_F1, KMOD_NONE, std::string(key::function(1))},
      {SDLK_F10, KMOD_NONE, std::string(key::function(10))},
      {SDLK_KP_8, KMOD_NONE, std::string(key::Up)},  // the keypad's arrows with Num Lock off
      {SDLK_KP_8, KMOD_NUM, ""},       // with it on, the digit comes as text
      // Characters come as text in the layout's form, not from the key.
      {SDLK_a, KMOD_NONE, ""},
      {SDLK_a, KMOD_SHIFT, ""},
      {SDLK_SPACE, KMOD_NONE, ""},
      // Full screen is the window's, not the game's.
      {SDLK_F11, KMOD_NONE, ""},
      {SDLK_RETURN, KMOD_LALT, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(windowinput::keyForKeyDown(c.key, c.mod), c.expected) << SDL_GetKeyName(c.key);
  EXPECT_TRUE(windowinput::togglesFullScreen(SDLK_F11, KMOD_NONE));
  EXPECT_TRUE(windowinput::togglesFullScreen(SDLK_RETURN, KMOD_RALT));
  EXPECT_FALSE(windowinput::togglesFullScreen(SDLK_RETURN, KMOD_NONE));
}

TEST(WindowInput, TypedTextInCodePage437) {
  struct Case {
    std::string utf8;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"k", {"k"}},
      {"K", {"K"}},
      {"ä", {"\x84"}},
      {"Ö", {"\x99"}},
      {"1 5", {"1", " ", "5"}},
      {"€", {}},          // no byte for it
      {"aé€b", {"a", "\x82", "b"}},
      {"\t\x7f", {}},     // control characters come as key presses
      {std::string("\xC3", 1), {}},  // a cut sequence
  };
  for (const Case& c : cases) EXPECT_EQ(windowinput::keysForText(c.utf8), c.keys) << c.utf8;
}

}  // namespace
