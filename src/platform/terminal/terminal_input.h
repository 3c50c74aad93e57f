// Turning the bytes a terminal sends into the game's keys: one code page
// 437 byte for a character, or a zero byte and the PC scan code for a key
// without one. This is the one place where input is decoded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace terminput {

// A typed character as a key; empty when the game has no key for it.
std::string keyForCharacter(char32_t typed);

// Reads bytes as they come and hands back whole keys. Escape sequences
// (ECMA-48 CSI and SS3, and the few that break that grammar: X10 mouse
// reports, the Linux console's F1..F5, rxvt's "$" ending) are swallowed
// whole when they are no key of the game, whatever the terminal
// description says. Malformed UTF-8 never blocks what follows: a stray
// byte from 0xA0 up is what a Latin-1 terminal sends for a letter, and is
// taken as that letter; other stray bytes are dropped.
//
// Keys are delivered without regard to the terminal description: ncurses'
// own decoder knows only the sequences terminfo lists, and reads every
// other one as Esc followed by letters, which the game would act on.
class Decoder {
 public:
  // Takes the bytes just read; the keys they complete go to `keys`.
  void feed(std::string_view bytes, std::vector<std::string>& keys);
  // Nothing more came within the escape delay: a lone Esc is the Esc key,
  // a sequence cut short is dropped, an unfinished UTF-8 character is read
  // as Latin-1.
  void timeOut(std::vector<std::string>& keys);
  // Bytes wait for the rest of a sequence: read the next with the escape
  // delay and call timeOut when it passes.
  bool pending() const { return !buffer_.empty() || swallowing_; }

 private:
  void decode(bool final, std::vector<std::string>& keys);

  std::string buffer_;
  // Inside a control sequence too long to keep: drop up to its end.
  bool swallowing_ = false;
};

}  // namespace terminput
