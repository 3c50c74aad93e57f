#include "platform/terminal/terminal_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/keys.h"

namespace {

using namespace std::string_literals;
using Keys = std::vector<std::string>;

const std::string Up{key::Up}, Down{key::Down}, Left{key::Left}, Right{key::Right};
const std::string Home{key::Home}, End{key::End}, PgUp{key::PageUp}, PgDn{key::PageDown}, Ins{key::Insert},
    Del{key::Delete};
const std::string F1{key::function(1)}, F5{key::function(5)}, F10{key::function(10)}, F12{key::function(12)};
const std::string Esc{key::Esc}, Enter{key::Enter};

// What a burst of bytes decodes to when nothing follows it within the
// escape delay.
Keys decodeBurst(const std::string& bytes) {
  terminput::Decoder d;
  Keys keys;
  d.feed(bytes, keys);
  d.timePassed(d.escapeDelay(), keys);
  EXPECT_FALSE(d.pending()) << "bytes left over";
  return keys;
}

std::string shown(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x21 && c < 0x7F) out += static_cast<char>(c);
    else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02x>", c);
      out += hex;
    }
  }
  return out;
}

TEST(TerminalKeys, Characters) {
  const struct {
    char32_t typed;
    std::string key;
  } cases[] = {
      {U'k', "k"},      {U'K', "K"},      {U' ', " "},      {U'\n', "\r"},    {U'\r', "\r"},
      {0x1B, "\x1b"},   {0x7F, "\b"},     {0x08, "\b"},     {U'ä', "\x84"},   {U'Ä', "\x8e"},
      {U'ö', "\x94"},   {U'Ö', "\x99"},   {U'å', "\x86"},   {U'Å', "\x8f"},
      {U'€', ""},  // no such byte: ignored
      {U'ł', ""},
      {0, ""},  // would read as half an extended key
  };
  for (const auto& c : cases)
    EXPECT_EQ(terminput::keyForCharacter(c.typed), c.key) << "U+" << std::hex << static_cast<unsigned>(c.typed);
}

// Byte strings as terminals send them, and the keys the game must see.
TEST(TerminalKeys, SequencesOfEveryTerminal) {
  const struct {
    const char* terminal;
    std::string bytes;
    Keys keys;
  } cases[] = {
      // Cursor keys, normal and application mode, with modifiers.
      {"xterm", "\x1b[A\x1b[B\x1b[C\x1b[D", {Up, Down, Right, Left}},
      {"xterm", "\x1bOA\x1bOB\x1bOC\x1bOD", {Up, Down, Right, Left}},
      {"xterm", "\x1b[1;2A\x1b[1;5B\x1b[1;3C\x1b[1;8D", {Up, Down, Right, Left}},
      {"rxvt", "\x1b[a\x1b[b\x1bOc\x1bOd", {Up, Down, Right, Left}},
      {"rxvt", "\x1b\x1b[A", {Up}},  // Alt-Up
      {"old xterm", "\x1bO5A", {Up}},
      // The keys with a name but no character.
      {"xterm", "\x1b[H\x1b[F\x1bOH\x1bOF", {Home, End, Home, End}},
      {"vte", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {Ins, Del, PgUp, PgDn}},
      {"linux", "\x1b[1~\x1b[4~", {Home, End}},
      {"rxvt", "\x1b[7~\x1b[8~", {Home, End}},
      {"tmux", "\x1b[1~\x1b[4~\x1b[5~\x1b[6~", {Home, End, PgUp, PgDn}},
      {"xterm", "\x1bOP\x1b[15~\x1b[21~\x1b[24~", {F1, F5, F10, F12}},
      {"linux", "\x1b[[A\x1b[[E", {F1, F5}},
      // ... and with Shift, Ctrl or Alt: no key of the game.
      {"xterm", "\x1b[1;2H\x1b[1;5F\x1b[3;5~\x1b[5;3~", {}},
      {"xterm", "\x1b[1;2P\x1b[1;5Q\x1b[15;2~\x1b[24;8~", {}},
      {"vte", "\x1bO2P\x1bO5S", {}},
      {"rxvt", "\x1b[2^\x1b[5$\x1b[11^\x1b[23$\x1b[2@\x1b[25~\x1b[34~", {}},
      {"rxvt", "\x1b\x1b[15~\x1b\x1bOP", {}},  // Alt-F5, Alt-F1
      {"linux", "\x1b[G\x1b[E", {}},            // keypad 5
      {"xterm", "\x1b[Z", {}},                  // Shift-Tab
      // Reports and markers.
      {"xterm", "\x1b[M !!\x1b[M#!!", {}},                     // X10 mouse press and release
      {"xterm", "\x1b[<0;10;5M\x1b[<0;10;5m", {}},             // SGR mouse
      {"rxvt", "\x1b[32;10;5M", {}},                           // urxvt mouse
      {"xterm", "\x1b[200~k\x1b[201~", {"k"}},                 // bracketed paste
      {"xterm", "\x1b[I\x1b[O", {}},                           // focus in, out
      {"xterm", "\x1b[12;40R", {}},                            // cursor position report
      {"kitty", "\x1b[97;5u", {}},
      {"xterm", "\x1b[?1;2c\x1b[>0;276;0c", {}},              // device attributes
      // The keypad in application mode.
      {"xterm", "\x1bOp\x1bOy\x1bOk\x1bOm\x1bOn\x1bOM", {"0", "9", "+", "-", ".", Enter}},
      // Keys between sequences keep their order.
      {"xterm", "a\x1b[15~b\x1b[Ac", {"a", F5, "b", Up, "c"}},
      {"tmux", "\x1b[1;5Dk\r", {Left, "k", Enter}},
      // A lone Esc, two of them, Esc before a letter.
      {"any", "\x1b", {Esc}},
      {"any", "\x1b\x1b", {Esc, Esc}},
      {"any", "\x1bk", {Esc, "k"}},
      // Broken and cut-off sequences: whatever breaks one off is read on
      // its own; a sequence cut short by the delay is dropped.
      {"any", "\x1b[", {}},
      {"any", "\x1b[1;5", {}},
      {"any", "\x1bO", {}},
      {"any", "\x1b[1\r", {Enter}},
      {"any", "\x1b[1\x1b[B", {Down}},
      {"any", "\x1b[" + std::string(500, '1') + "~k", {"k"}},
      {"any", "\x1b[" + std::string(500, ';') + "\r", {Enter}},
      // Too long to be a key, even when it comes in one read.
      {"any", "\x1b[" + std::string(70, '0') + "Ck", {"k"}},
      {"rxvt", "\x1b[" + std::string(70, '4') + "$$\r", {Enter}},
      // A parameter after an intermediate: dropped up to the final byte.
      {"any", "\x1b[1 2Ak", {"k"}},
      // Control keys.
      {"any", "\x7f\x08\n\t", {"\b", "\b", Enter, "\t"}},
      {"any", "\0k"s, {"k"}},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeBurst(c.bytes), c.keys) << c.terminal << ": " << shown(c.bytes);
}

TEST(TerminalKeys, MalformedUtf8NeverBlocksWhatFollows) {
  const struct {
    std::string bytes;
    Keys keys;
  } cases[] = {
      {"\xc3\xa4\xc3\xb6\xc3\x85", {"\x84", "\x94", "\x8f"}},  // ä ö Å as UTF-8
      {"\xe2\x95\x94", {"\xc9"}},                              // ╔
      {"\xff\r", {"\x98", Enter}},                             // ÿ in Latin-1
      {"\xc3\r", {Enter}},                                     // a lead byte alone
      {"\xc3", {}},
      {"\xe2\x82k", {"\x83", "k"}},                            // cut short: â, then k
      {"\xc0\xaf\r", {Enter}},                                 // overlong /
      // Not UTF-8: the bytes from 0xA0 up as Latin-1 (í, no-break space, ô).
      {"\xed\xa0\x80k", {"\xa1", "\xff", "k"}},                  // a surrogate
      {"\xf4\x90\x80\x80k", {"\x93", "k"}},                     // above U+10FFFF
      {"\x9b" "A", {"A"}},                                     // 8-bit CSI: not in UTF-8
      {"\x80\x9f\r", {Enter}},                                 // continuation bytes alone
      {"\xbf\r", {"\xa8", Enter}},                               // ¿ in Latin-1
      // Latin-1 terminals: the Finnish letters as single bytes.
      {"\xe4\xf6\xe5\xc4\xd6\xc5", {"\x84", "\x94", "\x86", "\x8e", "\x99", "\x8f"}},
      {"k\xe4y", {"k", "\x84", "y"}},
      {"\xe4", {"\x84"}},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeBurst(c.bytes), c.keys) << shown(c.bytes);
}

// A sequence split over reads is one key; a lone Esc waits for the delay.
TEST(TerminalKeys, SequencesSplitOverReads) {
  const std::string sequences[] = {"\x1b[A", "\x1b[15;2~", "\x1bOB", "\x1b[<0;1;1M", "\xe2\x95\x94", "\x1b[M !!",
                                   "\x1b]11;rgb:0000/0000/0000\x1b\\", "\x9d" "11;rgb:0/0/0\x9c",
                                   "\xc2\x9d" "0;t\xc2\x9c"};
  for (const std::string& s : sequences) {
    terminput::Decoder d;
    Keys keys;
    for (char c : s) {
      d.feed(std::string(1, c), keys);
    }
    EXPECT_FALSE(d.pending()) << shown(s);
    Keys whole = decodeBurst(s);
    EXPECT_EQ(keys, whole) << shown(s);
  }
  terminput::Decoder d;
  Keys keys;
  d.feed("\x1b", keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(d.pending());
  d.timePassed(d.escapeDelay(), keys);
  EXPECT_EQ(keys, Keys{Esc});
  EXPECT_FALSE(d.pending());
  // After a broken sequence the decoder is as new.
  keys.clear();
  d.feed("\x1b[1;", keys);
  d.timePassed(d.escapeDelay(), keys);
  d.feed("\x1b[B", keys);
  EXPECT_EQ(keys, Keys{Down});
}

// Control strings, whatever their terminator and their form, are dropped
// to their end; what breaks one off is read on its own.
TEST(TerminalKeys, ControlStringsAreDropped) {
  const std::string St = "\x1b\\";
  const struct {
    std::string bytes;
    Keys keys;
  } cases[] = {
      {"\x1b]11;rgb:0000/0000/0000" + St + "k", {"k"}},  // xterm's background colour
      {"\x1b]11;rgb:0000/0000/0000\x07k", {"k"}},        // ... ended by BEL
      {"\x1b]52;c;" + std::string(5000, 'A') + "\x07k", {"k"}},  // a clipboard far past any cap
      {"\x1bP1$r0m" + St + "\x1b[B", {Down}},            // DCS: a setting's report
      {"\x1b_Gi=1;OK" + St + "k", {"k"}},                // APC: a kitty picture's answer
      {"\x1b^pm" + St + "\x1bXsos" + St + "k", {"k"}},  // PM and SOS
      {"\x1b]0;t\xc3\xa4\x9c" "k" + St + "j", {"j"}},    // UTF-8 in a title: its 9C is a letter's
      // The 8-bit forms, as bytes and as UTF-8 writes them.
      {"\x9d" "11;rgb:0/0/0\x9c" "k", {"k"}},
      {"\x90" "1$r0m\x9c\x9f" "Gi=1\x1b\\k", {"k"}},
      {"\xc2\x9d" "0;t\xc2\x9c" "k", {"k"}},
      {"\xc2\x98" "x\x07\xc2\x9e" "y\x07k", {"k"}},
      // Broken off: by a control, by another escape, by the delay.
      {"\x1b]0;t\rk", {Enter, "k"}},
      {"\x1b]0;t\x1b[Ak", {Up, "k"}},
      {"\x1b]0;t\x1b", {}},
      {"\x1b]11;rgb:00", {}},
      // After a byte from 0x80 up a C1 byte is a broken letter's, not a
      // control: the keys after it are kept.
      {"\xe4\x9dk", {"\x84", "k"}},
      {"\xc3\xa4\x9dk", {"\x84", "k"}},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeBurst(c.bytes), c.keys) << shown(c.bytes);
}

// The escape delay runs from the last bytes read: just short of it nothing
// is decided, at it what waits is taken as it stands, and a sequence whose
// rest comes within it is whole.
TEST(TerminalKeys, EscapeDelayBoundary) {
  constexpr int kDelay = terminput::kDefaultEscapeDelayMs;
  const struct {
    std::vector<std::string> reads;  // a pause of `waitMs` after each
    double waitMs;
    Keys keys;
  } cases[] = {
      {{"\x1b"}, kDelay - 1, {}},
      {{"\x1b"}, kDelay, {Esc}},
      {{"\x1b", "[B"}, kDelay - 1, {Down}},
      {{"\x1b[", "1;5", "B"}, kDelay - 1, {Down}},
      {{"\x1b", "[B"}, kDelay, {Esc, "[", "B"}},
      {{"\x1b]11;rgb:0", "/0/0\x07k"}, kDelay - 1, {"k"}},
      {{"\x1b]11;rgb:0", "k"}, kDelay, {"k"}},
      {{"\xc3", "\xa4"}, kDelay - 1, {"\x84"}},
      {{"\xe2", "k"}, kDelay, {"\x83", "k"}},  // â from Latin-1, then k
  };
  for (const auto& c : cases) {
    terminput::Decoder d;
    Keys keys;
    std::string all;
    for (const std::string& bytes : c.reads) {
      d.feed(bytes, keys);
      // The pause in two halves: the wait is counted from the bytes.
      d.timePassed(c.waitMs / 2, keys);
      d.timePassed(c.waitMs / 2, keys);
      all += shown(bytes) + " ";
    }
    EXPECT_EQ(keys, c.keys) << all << c.waitMs << " ms";
  }
  // The host sleeps as long as it is told.
  terminput::Decoder d(40);
  Keys keys;
  EXPECT_EQ(d.msUntilTimeOut(), -1);
  d.feed("\x1b", keys);
  EXPECT_EQ(d.msUntilTimeOut(), 40);
  d.timePassed(15, keys);
  EXPECT_EQ(d.msUntilTimeOut(), 25);
  d.feed("[", keys);
  EXPECT_EQ(d.msUntilTimeOut(), 40);
}

TEST(TerminalKeys, EscapeDelayFromEscdelay) {
  const struct {
    const char* value;
    int ms;
  } cases[] = {
      {nullptr, terminput::kDefaultEscapeDelayMs}, {"", terminput::kDefaultEscapeDelayMs},
      {"25", 25}, {"0", 0}, {"60000", 60000},
      {"60001", terminput::kDefaultEscapeDelayMs}, {"-5", terminput::kDefaultEscapeDelayMs},
      {"25ms", terminput::kDefaultEscapeDelayMs}, {" 25", terminput::kDefaultEscapeDelayMs},
  };
  for (const auto& c : cases) EXPECT_EQ(terminput::escapeDelayMs(c.value), c.ms) << (c.value ? c.value : "(unset)");
  // No delay: a lone Esc at once.
  terminput::Decoder d(0);
  Keys keys;
  d.feed("\x1b", keys);
  d.timePassed(0, keys);
  EXPECT_EQ(keys, Keys{Esc});
}

}  // namespace
