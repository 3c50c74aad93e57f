#include "platform/terminal/terminal_input.h"

#include <cstdint>
#include <cstdlib>
#include <optional>

#include "core/cp437.h"
#include "core/keys.h"

namespace terminput {

namespace {

constexpr char kEsc = '\x1b';
// A control sequence longer than this is hostile or broken; it is dropped
// without being kept.
constexpr std::size_t kLongestSequence = 64;

const std::string kUp{key::Up};
const std::string kDown{key::Down};
const std::string kLeft{key::Left};
const std::string kRight{key::Right};
const std::string kHome{key::Home};
const std::string kEnd{key::End};

std::string functionKey(int n) { return std::string(key::function(n)); }

std::string arrow(char final) {
  switch (final) {
    case 'A': case 'a': return kUp;
    case 'B': case 'b': return kDown;
    case 'C': case 'c': return kRight;
    case 'D': case 'd': return kLeft;
  }
  return "";
}

// The numbers of a parameter string "1;5", empty ones as -1. nullopt when
// it holds anything but digits and semicolons (private markers such as
// "<" and "?", sub-parameters): reports, never keys.
std::optional<std::vector<int>> numbers(std::string_view params) {
  std::vector<int> out{-1};
  for (char c : params) {
    if (c == ';') {
      out.push_back(-1);
    } else if (c >= '0' && c <= '9') {
      int& n = out.back();
      n = n < 0 ? c - '0' : (n > 100000 ? n : n * 10 + (c - '0'));
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// The key of a complete CSI sequence, or "" for one the game has no use for.
// Arrows keep their meaning with Shift, Ctrl or Alt held (a menu moves
// either way); other keys with a modifier are none of the game's.
std::string csiKey(std::string_view params, std::string_view intermediates, char final) {
  if (!intermediates.empty()) return "";
  const auto n = numbers(params);
  if (!n) return "";
  const int first = (*n)[0];
  const int modifier = n->size() > 1 ? (*n)[1] : -1;
  const bool plain = n->size() <= 2 && (modifier <= 1);
  if (const std::string a = arrow(final); !a.empty()) return n->size() <= 2 ? a : "";
  switch (final) {
    case 'H': return plain && first <= 1 ? kHome : "";
    case 'F': return plain && first <= 1 ? kEnd : "";
    case 'P': case 'Q': case 'R': case 'S':
      // Also the cursor position report "CSI row;col R": never plain.
      return plain && first <= 1 ? functionKey(final - 'P' + 1) : "";
    case '~':
      if (!plain) return "";
      switch (first) {
        case 1: case 7: return kHome;
        case 2: return std::string(key::Insert);
        case 3: return std::string(key::Delete);
        case 4: case 8: return kEnd;
        case 5: return std::string(key::PageUp);
        case 6: return std::string(key::PageDown);
        case 11: case 12: case 13: case 14: case 15: return functionKey(first - 10);
        case 17: case 18: case 19: case 20: case 21: return functionKey(first - 11);
        case 23: case 24: return functionKey(first - 12);
      }
      return "";
  }
  // Focus reports, mouse reports, rxvt's modified keys, kitty's keys...
  return "";
}

// The key of a complete SS3 sequence: cursor keys in application mode and
// the keypad in application keypad mode, which smkx turns on.
std::string ss3Key(std::string_view params, char final) {
  const auto n = numbers(params);
  if (!n) return "";
  if (const std::string a = arrow(final); !a.empty()) return a;
  if (!params.empty()) return "";
  switch (final) {
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'P': case 'Q': case 'R': case 'S': return functionKey(final - 'P' + 1);
    case 'M': return "\r";
    case 'X': return "=";
    case 'j': return "*";
    case 'k': return "+";
    case 'l': return ",";
    case 'm': return "-";
    case 'n': return ".";
    case 'o': return "/";
  }
  if (final >= 'p' && final <= 'y') return std::string(1, static_cast<char>('0' + final - 'p'));
  return "";
}

bool isParameter(unsigned char c) { return c >= 0x30 && c <= 0x3F; }
bool isIntermediate(unsigned char c) { return c >= 0x20 && c <= 0x2F; }
bool isFinal(unsigned char c) { return c >= 0x40 && c <= 0x7E; }

// Past the parameter and intermediate bytes from `i`, in whatever order:
// where a broken sequence's body ends.
std::size_t bodyEnd(std::string_view b, std::size_t i) {
  for (; i < b.size(); ++i) {
    const auto c = static_cast<unsigned char>(b[i]);
    if (!isParameter(c) && !isIntermediate(c)) break;
  }
  return i;
}

// One step of decoding: `used` bytes make `key` ("" for nothing), or the
// bytes so far are the start of something longer (used == 0).
struct Step {
  std::size_t used = 0;
  std::string key;
  bool swallow = false;        // a sequence too long to keep: drop to its end
  bool controlString = false;  // a control string begins: drop to its end
};

// The C1 controls that open a control string: DCS, SOS, OSC, PM, APC.
// Each also comes as ESC and the byte 0x40 below it (ESC P, X, ], ^, _).
bool opensString(unsigned c) { return c == 0x90 || c == 0x98 || c == 0x9D || c == 0x9E || c == 0x9F; }

Step stringStart(std::size_t used) { return {used, "", false, true}; }

// Inside a control string: how many bytes of `b` are the string's, and
// whether it has ended. Nothing of it is kept but an Esc at the end of the
// bytes, which may be half of the terminator.
struct StringPart {
  std::size_t used = 0;
  bool ended = false;
};

StringPart controlString(std::string_view b, unsigned char before, bool final) {
  for (std::size_t i = 0; i < b.size(); ++i) {
    const auto c = static_cast<unsigned char>(b[i]);
    // ST as a byte of its own, or as UTF-8 writes it (C2 9C); after any
    // other byte from 0x80 up it is part of a character in the string.
    if (c == '\a' || (c == 0x9C && (before < 0x80 || before == 0xC2))) return {i + 1, true};
    if (c == kEsc) {
      if (i + 1 == b.size()) return final ? StringPart{i + 1, true} : StringPart{i, false};
      // ESC \ is the terminator; any other escape ends the string and is
      // read on its own, as terminals do.
      return b[i + 1] == '\\' ? StringPart{i + 2, true} : StringPart{i, true};
    }
    // Other controls have no place in a string: as in a broken sequence,
    // the byte that breaks it off is read on its own (Enter typed after a
    // stray introducer is still Enter).
    if (c < 0x20 || c == 0x7F) return {i, true};
    before = c;
  }
  return {b.size(), final};
}

// A CSI sequence whose body starts at `at` (after ESC [).
Step csi(std::string_view b, std::size_t at, bool final) {
  const std::size_t n = b.size();
  if (at >= n) return final ? Step{n, ""} : Step{};
  // The Linux console's F1..F5: ESC [ [ A .. E.
  if (b[at] == '[') {
    if (at + 1 >= n) return final ? Step{n, ""} : Step{};
    const char c = b[at + 1];
    return {at + 2, c >= 'A' && c <= 'E' ? functionKey(c - 'A' + 1) : ""};
  }
  // An X10 mouse report: ESC [ M and three raw bytes.
  if (b[at] == 'M') {
    if (at + 4 > n) return final ? Step{n, ""} : Step{};
    return {at + 4, ""};
  }
  // The bytes ran out inside the sequence.
  const auto unfinished = [&] {
    if (final) return Step{n, ""};
    if (n > kLongestSequence) return Step{n, "", true};
    return Step{};
  };
  std::size_t i = at;
  while (i < n && isParameter(static_cast<unsigned char>(b[i]))) ++i;
  const std::size_t paramsEnd = i;
  // rxvt ends Shift-modified keys with "$", which the grammar calls an
  // intermediate: after bare digits it ends the sequence.
  if (i < n && i <= kLongestSequence && b[i] == '$' && paramsEnd > at && b.substr(at, paramsEnd - at).find_first_not_of("0123456789") == std::string_view::npos)
    return {i + 1, ""};
  while (i < n && isIntermediate(static_cast<unsigned char>(b[i]))) ++i;
  if (i >= n) return unfinished();
  const auto c = static_cast<unsigned char>(b[i]);
  // A parameter after an intermediate is no sequence of the grammar: as a
  // terminal's own parser does, everything up to the final byte is dropped.
  if (isParameter(c)) {
    i = bodyEnd(b, i);
    if (i >= n) return unfinished();
    return {isFinal(static_cast<unsigned char>(b[i])) ? i + 1 : i, ""};
  }
  // Anything else inside the sequence breaks it off; that byte is read
  // again on its own.
  if (!isFinal(c)) return {i, ""};
  // Too long, however it was read: a read that brought it in pieces has
  // been dropping it already.
  if (i > kLongestSequence) return {i + 1, ""};
  return {i + 1, csiKey(b.substr(at, paramsEnd - at), b.substr(paramsEnd, i - paramsEnd), static_cast<char>(c))};
}

// An SS3 sequence whose body starts at `at` (after ESC O). Old xterms put
// a modifier between: ESC O 5 A.
Step ss3(std::string_view b, std::size_t at, bool final) {
  const std::size_t n = b.size();
  std::size_t i = at;
  while (i < n && i < at + 8 && ((b[i] >= '0' && b[i] <= '9') || b[i] == ';')) ++i;
  if (i >= n) return final ? Step{n, ""} : Step{};
  const auto c = static_cast<unsigned char>(b[i]);
  if (!isFinal(c)) return {i, ""};
  return {i + 1, ss3Key(b.substr(at, i - at), static_cast<char>(c))};
}

// How many bytes the UTF-8 character starting with `lead` takes and the
// range its second byte must be in (which rules out overlong forms and
// surrogates); 0 for a byte that starts none.
struct Utf8Lead {
  int length = 0;
  unsigned char low = 0x80, high = 0xBF;
};

Utf8Lead utf8Lead(unsigned char c) {
  if (c >= 0xC2 && c <= 0xDF) return {2};
  if (c == 0xE0) return {3, 0xA0, 0xBF};
  if (c == 0xED) return {3, 0x80, 0x9F};
  if (c >= 0xE1 && c <= 0xEF) return {3};
  if (c == 0xF0) return {4, 0x90, 0xBF};
  if (c >= 0xF1 && c <= 0xF3) return {4};
  if (c == 0xF4) return {4, 0x80, 0x8F};
  return {};
}

// A byte that is no part of valid UTF-8: a Latin-1 letter from 0xA0 up,
// nothing below (continuation bytes, C1 controls).
std::string strayByte(unsigned char c) { return c >= 0xA0 ? keyForCharacter(c) : ""; }

Step utf8(std::string_view b, bool final) {
  const auto lead = static_cast<unsigned char>(b[0]);
  const Utf8Lead form = utf8Lead(lead);
  if (form.length == 0) return {1, strayByte(lead)};
  char32_t cp = lead & (0xFF >> (form.length + 1));
  for (int k = 1; k < form.length; ++k) {
    if (static_cast<std::size_t>(k) >= b.size()) return final ? Step{1, strayByte(lead)} : Step{};
    const auto c = static_cast<unsigned char>(b[k]);
    const unsigned char low = k == 1 ? form.low : 0x80;
    const unsigned char high = k == 1 ? form.high : 0xBF;
    if (c < low || c > high) return {1, strayByte(lead)};
    cp = (cp << 6) | (c & 0x3F);
  }
  // A C1 control as UTF-8 writes it, as xterm sends 8-bit controls in a
  // UTF-8 locale.
  if (opensString(cp)) return stringStart(form.length);
  return {static_cast<std::size_t>(form.length), keyForCharacter(cp)};
}

Step step(std::string_view b, bool final, bool afterHighByte) {
  const auto c = static_cast<unsigned char>(b[0]);
  // An 8-bit control, unless it follows a byte from 0x80 up: then it is
  // the continuation byte of a broken UTF-8 character.
  if (c >= 0x80 && !afterHighByte && opensString(c)) return stringStart(1);
  if (c >= 0x80) return utf8(b, final);
  if (c != kEsc) return {1, keyForCharacter(c)};
  if (b.size() < 2) return final ? Step{1, "\x1b"} : Step{};
  if (b[1] == '[') return csi(b, 2, final);
  if (b[1] == 'O') return ss3(b, 2, final);
  if (opensString(static_cast<unsigned char>(b[1]) + 0x40u)) return stringStart(2);
  // rxvt sends Alt with a key as ESC before the key's own sequence.
  if (b[1] == kEsc) {
    if (b.size() < 3) return final ? Step{1, "\x1b"} : Step{};
    if (b[2] == '[' || b[2] == 'O') {
      Step inner = b[2] == '[' ? csi(b, 3, final) : ss3(b, 3, final);
      // The inner sequence is dropped or kept as without Alt, but an
      // arrow is an arrow.
      if (inner.used > 0 && inner.key != kUp && inner.key != kDown && inner.key != kLeft && inner.key != kRight)
        inner.key.clear();
      return inner;
    }
  }
  // Esc followed by anything else: the Esc key, and the rest on its own.
  return {1, "\x1b"};
}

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

namespace {
// The milliseconds, or -1 for a value that is no whole number up to a minute.
int parsedEscapeDelay(const char* escdelay) {
  int ms = 0;
  for (const char* p = escdelay; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return -1;
    ms = ms * 10 + (*p - '0');
    if (ms > 60000) return -1;
  }
  return ms;
}
}  // namespace

int escapeDelayMs(const char* escdelay) {
  if (escdelay == nullptr || *escdelay == '\0') return kDefaultEscapeDelayMs;
  const int ms = parsedEscapeDelay(escdelay);
  return ms < 0 ? kDefaultEscapeDelayMs : ms;
}

bool escapeDelayUsable(const char* escdelay) {
  return escdelay == nullptr || *escdelay == '\0' || parsedEscapeDelay(escdelay) >= 0;
}

void Decoder::decode(bool final, std::vector<std::string>& keys) {
  std::size_t at = 0;
  const auto take = [&](std::size_t n) {
    at += n;
    if (n > 0) lastByte_ = static_cast<unsigned char>(buffer_[at - 1]);
  };
  while (at < buffer_.size()) {
    const std::string_view rest = std::string_view(buffer_).substr(at);
    if (skipping_ == Skip::ControlString) {
      const StringPart part = controlString(rest, lastByte_, final);
      take(part.used);
      if (!part.ended) break;  // all of it dropped, or an Esc waits
      skipping_ = Skip::Nothing;
      lastByte_ = 0;
      continue;
    }
    if (skipping_ == Skip::SequenceBody) {
      // Drop to the final byte, or to a byte that breaks the sequence off.
      const std::size_t i = bodyEnd(rest, 0);
      if (i == rest.size()) {
        take(rest.size());
        if (final) skipping_ = Skip::Nothing;
        break;
      }
      skipping_ = Skip::Nothing;
      take(isFinal(static_cast<unsigned char>(rest[i])) ? i + 1 : i);
      continue;
    }
    Step s = step(rest, final, lastByte_ >= 0x80);
    if (s.used == 0) break;  // wait for the rest
    take(s.used);
    if (s.swallow) skipping_ = Skip::SequenceBody;
    if (s.controlString) {
      skipping_ = Skip::ControlString;
      lastByte_ = 0;  // the introducer is no letter's byte
    }
    if (!s.key.empty()) keys.push_back(std::move(s.key));
  }
  buffer_.erase(0, at);
}

void Decoder::feed(std::string_view bytes, std::vector<std::string>& keys) {
  waitedMs_ = 0;
  buffer_.append(bytes);
  decode(false, keys);
}

void Decoder::timePassed(double ms, std::vector<std::string>& keys) {
  if (!pending()) return;
  waitedMs_ += ms;
  if (waitedMs_ < delayMs_) return;
  decode(true, keys);
  skipping_ = Skip::Nothing;
  waitedMs_ = 0;
  // After a pause the bytes start afresh.
  lastByte_ = 0;
}

}  // namespace terminput
