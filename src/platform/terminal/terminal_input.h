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

// How long the rest of an escape sequence may take to arrive before what
// came is taken as it stands. A terminal writes a key's bytes at once, but
// over ssh they can travel in two packets, the second a round trip after
// the first: 200 ms covers a round trip across continents or a mobile
// link, while a lone Esc still answers within a fifth of a second.
inline constexpr int kDefaultEscapeDelayMs = 200;

// The delay ESCDELAY asks for (milliseconds, as ncurses reads it), or the
// default where it is unset or no whole number up to a minute: a variable
// other programs share is no reason to refuse to start.
int escapeDelayMs(const char* escdelay);
// Whether ESCDELAY, when set, is such a number: the game says once that
// it is not, and waits the default.
bool escapeDelayUsable(const char* escdelay);

// Reads bytes as they come and hands back whole keys. Escape sequences
// (ECMA-48 CSI and SS3, and the few that break that grammar: X10 mouse
// reports, the Linux console's F1..F5, rxvt's "$" ending) are swallowed
// whole when they are no key of the game, whatever the terminal
// description says; so are control strings (OSC, DCS, APC, PM, SOS: a
// terminal's colour or clipboard reply), up to their BEL or ST, without
// being kept: their bytes are dropped as they come, so a clipboard of any
// length costs nothing, and a pause of the escape delay or any control
// byte ends one that never ends. Malformed UTF-8 never blocks what follows: a stray byte from
// 0xA0 up is what a Latin-1 terminal sends for a letter, and is taken as
// that letter; other stray bytes are dropped.
//
// Keys are delivered without regard to the terminal description: ncurses'
// own decoder knows only the sequences terminfo lists, and reads every
// other one as Esc followed by letters, which the game would act on.
//
// The decoder owns the escape delay: it is told of bytes and of time
// passed, and nothing else.
class Decoder {
 public:
  explicit Decoder(int escapeDelayMs = kDefaultEscapeDelayMs) : delayMs_(escapeDelayMs) {}

  // Takes the bytes just read; the keys they complete go to `keys`.
  void feed(std::string_view bytes, std::vector<std::string>& keys);
  // So long has passed with nothing read. Once the escape delay has passed
  // since the last bytes, what waits is taken as it stands: a lone Esc is
  // the Esc key, a sequence or control string cut short is dropped, an
  // unfinished UTF-8 character is read as Latin-1.
  void timePassed(double ms, std::vector<std::string>& keys);
  // Bytes wait for the rest of a sequence.
  bool pending() const { return !buffer_.empty() || skipping_ != Skip::Nothing; }
  // How long until the escape delay ends what waits; -1 when nothing does.
  double msUntilTimeOut() const { return pending() ? (waitedMs_ < delayMs_ ? delayMs_ - waitedMs_ : 0) : -1; }
  int escapeDelay() const { return delayMs_; }

 private:
  void decode(bool final, std::vector<std::string>& keys);

  enum class Skip {
    Nothing,
    SequenceBody,   // a control sequence too long to keep: drop up to its end
    ControlString,  // drop up to BEL or ST
  };

  int delayMs_;
  double waitedMs_ = 0;
  std::string buffer_;
  Skip skipping_ = Skip::Nothing;
  // The last byte taken. A C1 byte right after one from 0x80 up is part of
  // a UTF-8 character, whole or broken, never a control.
  unsigned char lastByte_ = 0;
};

}  // namespace terminput
