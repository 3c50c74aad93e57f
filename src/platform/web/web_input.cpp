/*
 * Turns a browser key name into the game's key string, and tests whether bytes load as a save. A
 * key name is tried as a named key, then a function key, then a single character. Neither function
 * keeps anything between calls; each answers through its returned string.
 */
#include "platform/web/web_input.h"

#include <utility>

#include "core/cp437.h"
#include "core/failure.h"
#include "core/game_state.h"
#include "core/keys.h"
#include "core/save_file.h"

namespace webinput {

std::string keyForDomKey(std::string_view key, bool ctrl, bool alt) {
  static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
      {"Enter", key::Enter},       {"Escape", key::Esc},         {"Esc", key::Esc},
      {"Backspace", key::Backspace}, {"Tab", key::Tab},          {"ArrowUp", key::Up},
      {"ArrowDown", key::Down},    {"ArrowLeft", key::Left},     {"ArrowRight", key::Right},
      {"Home", key::Home},         {"End", key::End},            {"PageUp", key::PageUp},
      {"PageDown", key::PageDown}, {"Insert", key::Insert},      {"Delete", key::Delete},
  };
  for (const auto& [name, game] : kNamed)
    if (key == name) return std::string(game);
  // F11 is the page's own, for full screen.
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
    const int n = key.size() == 2 ? key[1] - '0' : (key[1] - '0') * 10 + (key[2] - '0');
    if (n != 11) return std::string(key::function(n));
  }
  // Tested only after the named and function keys, so those still work with Ctrl or Alt held.
  if (ctrl || alt) return "";
  // A key that types one character has that character as its value.
  std::size_t i = 0;
  const char32_t cp = cp437::decodeUtf8(key, i);
  // A longer name such as "Shift" decodes to its first letter, leaving i at 1 of 5, and is
  // dropped.
  if (i != key.size() || cp < 0x20 || cp == 0x7F) return "";
  const int b = cp437::fromUnicode(cp);
  return b < 0 ? "" : std::string(1, static_cast<char>(b));
}

std::string saveFileProblem(std::string_view bytes) {
  // As large as a save file is ever read.
  if (bytes.size() > 64 * 1024) return "Bad file format";
  // The parsed state is thrown away; only whether loading it failed matters.
  GameState scratch;
  try {
    readSaveFileText(scratch, bytes);
  } catch (const RuntimeFailure& failure) {
    return failure.what();
  }
  return "";
}

}  // namespace webinput
