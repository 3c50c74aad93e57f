#include "platform/web/web_input.h"

#include <array>
#include <utility>

#include "core/cp437.h"
#include "core/failure.h"
#include "core/game_state.h"
#include "core/keys.h"
#include "core/save_file.h"

namespace webinput {

namespace {

std::string extended(char scanCode) { return std::string(1, '\0') + scanCode; }

}  // namespace

std::string keyForDomKey(std::string_view key, bool ctrl, bool alt) {
  static const std::array<std::pair<std::string_view, std::string_view>, 14> kNamed{{
      {"Enter", key::Enter},
      {"Escape", key::Esc},
      {"Esc", key::Esc},
      {"Backspace", key::Backspace},
      {"Tab", "\t"},
      {"ArrowUp", key::Up},
      {"ArrowDown", key::Down},
      {"ArrowLeft", key::Left},
      {"ArrowRight", key::Right},
      {"Home", {"\0G", 2}},
      {"End", {"\0O", 2}},
      {"PageUp", {"\0I", 2}},
      {"PageDown", {"\0Q", 2}},
      {"Insert", {"\0R", 2}},
  }};
  for (const auto& [name, game] : kNamed)
    if (key == name) return std::string(game);
  if (key == "Delete") return extended('S');
  if (key == "F12") return extended('\x86');
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
    const int n = key.size() == 2 ? key[1] - '0' : (key[1] - '0') * 10 + (key[2] - '0');
    if (n >= 1 && n <= 10) return extended(static_cast<char>(0x3B + n - 1));
  }
  if (ctrl || alt) return "";
  // A key that types one character has that character as its value.
  std::size_t i = 0;
  const char32_t cp = cp437::decodeUtf8(key, i);
  if (i != key.size() || cp < 0x20 || cp == 0x7F) return "";
  const int b = cp437::fromUnicode(cp);
  return b < 0 ? "" : std::string(1, static_cast<char>(b));
}

std::string saveFileProblem(std::string_view bytes) {
  // As large as a save file is ever read.
  if (bytes.size() > 64 * 1024) return "Bad file format";
  GameState scratch;
  try {
    readSaveFileText(scratch, bytes);
  } catch (const RuntimeFailure& failure) {
    return failure.what();
  }
  return "";
}

}  // namespace webinput
