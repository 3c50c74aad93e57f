/*
 * Turns what a game took from its host into lines of text and reads such text back. headerLine,
 * saveLine and eventLine write the parts, and parse takes them in that order: the header, from
 * format 2 on the save, then the events. The writers and readers mirror each other through shared
 * rules for quoting, key names and numbers, so a change on one side needs its match on the other.
 * Reading is strict, and the first fault ends it with a line number and a reason. startSaveOf and
 * slotHolding carry the starting save into a recording and out again.
 */
#include "platform/replay/recording.h"

#include <charconv>
#include <cmath>

#include "core/cp437.h"
#include "core/decimal.h"
#include "core/failure.h"
#include "core/keys.h"
#include "core/save_file.h"
#include "core/translation.h"

namespace recording {

namespace {

// Used in both directions by keyWord and keyFromWord. A word must hold no blank, since event lines
// are split at blanks, and must be longer than one character, or it would hide the key of that
// character.
struct NamedKey {
  std::string_view word;
  std::string_view key;
};

// Keys without a glyph of their own, by name.
constexpr NamedKey kNamedKeys[] = {
    {"up", key::Up},       {"down", key::Down}, {"left", key::Left},           {"right", key::Right},
    {"enter", key::Enter}, {"esc", key::Esc},   {"backspace", key::Backspace}, {"space", " "},
    {"tab", key::Tab},     {"delete", "\x7f"},
};

void appendHex(std::string& out, char c) {
  constexpr char kHex[] = "0123456789abcdef";
  // Without the cast a byte from 0x80 up could be negative and index before the table. 0x84 gives
  // 8 and 4, written "84".
  const auto b = static_cast<unsigned char>(c);
  out += kHex[b >> 4];
  out += kHex[b & 15];
}

std::string hexWord(std::string_view bytes) {
  std::string w = "0x";
  for (char c : bytes) appendHex(w, c);
  return w;
}

// Takes capitals too, though appendHex writes small letters, so a recording edited by hand still
// reads.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte two hex digits stand for, or -1.
int hexByte(char hi, char lo) {
  const int h = hexDigit(hi), l = hexDigit(lo);
  return h < 0 || l < 0 ? -1 : h * 16 + l;
}

// The slack of 1e-6 in readEvent's order check rests on these six decimals; change both together.
std::string secondsText(double t) { return fixedText(t, 6); }

// The shortest text that reads back as the same double.
std::string exactText(double v) { return shortestText(v); }

// The result is printable ASCII on a single line, whatever bytes go in: a line feed becomes \x0a,
// so a save of many lines still fits the one line that parse expects.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || b >= 0x7f) {
      out += "\\x";
      appendHex(out, c);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The reverse of quoted, giving nothing for text that is not exactly one quoted string. A bare
// quote inside is refused, which also catches words left after the closing quote. Raw bytes
// outside ASCII are taken as they stand.
std::optional<std::string> unquoted(std::string_view text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::nullopt;
  text = text.substr(1, text.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') return std::nullopt;
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // The last quote may have belonged to an escape: "a\" passes the check at the top but leaves a
    // backslash with nothing after it.
    if (i + 1 >= text.size()) return std::nullopt;
    const char e = text[++i];
    if (e == '"' || e == '\\') {
      out += e;
      continue;
    }
    // Both hex digits must lie inside the text, so \x4 at the end is refused rather than read
    // past.
    const int b = e == 'x' && i + 2 < text.size() ? hexByte(text[i + 1], text[i + 2]) : -1;
    if (b < 0) return std::nullopt;
    out += static_cast<char>(b);
    i += 2;
  }
  return out;
}

// Splits at blanks, and a run of them counts as one. The words are views into the line, not
// copies: they must not outlive it, and readHeader relies on this to work out where a word stands.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size()) break;
    const std::size_t j = line.find(' ', i);
    const std::size_t end = j == std::string_view::npos ? line.size() : j;
    out.push_back(line.substr(i, end - i));
    i = end;
  }
  return out;
}

// The whole word must be a finite number, so "1.5s" is refused because reading stops at the s.
std::optional<double> number(std::string_view word) {
  double v = 0;
  const auto res = decimalFromChars(word.data(), word.data() + word.size(), v);
  if (res.ec != std::errc() || res.ptr != word.data() + word.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A whole number from 0 up. A sign, trailing characters or a value too large for int gives
// nothing.
std::optional<int> count(std::string_view word) {
  int v = 0;
  const auto res = std::from_chars(word.data(), word.data() + word.size(), v);
  if (res.ec != std::errc() || res.ptr != word.data() + word.size() || v < 0) return std::nullopt;
  return v;
}

// How many words each event has after its name.
std::optional<std::size_t> fieldsOf(std::string_view name, Event::Kind& kind) {
  // The comma sets kind first and then returns the number of words: a key event has two, its time
  // and its key.
  if (name == "key") return kind = Event::Kind::Key, 2;
  if (name == "timeout") return kind = Event::Kind::Timeout, 1;
  if (name == "clock") return kind = Event::Kind::Clock, 1;
  if (name == "mono") return kind = Event::Kind::Mono, 1;
  if (name == "size") return kind = Event::Kind::Size, 3;
  return std::nullopt;
}

}  // namespace

// Tries the names first, then the character itself, then hex. Byte 0x84 is written as ä, while
// 0xff and keys of several bytes without a name become hex, such as 0xff.
std::string keyWord(std::string_view key) {
  for (const NamedKey& n : kNamedKeys)
    if (key == n.key) return std::string(n.word);
  if (key.size() == 1) {
    const auto b = static_cast<unsigned char>(key[0]);
    // One printable character stands for itself; 0xFF is a no-break space
    // that an editor would lose.
    if (b > 0x20 && b < 0x7f) return std::string(key);
    if (b >= 0x80 && b != 0xff) return cp437::toUtf8(key);
  }
  return hexWord(key);
}

std::optional<std::string> keyFromWord(std::string_view word) {
  for (const NamedKey& n : kNamedKeys)
    if (word == n.word) return std::string(n.key);
  if (word.size() > 2 && word.substr(0, 2) == "0x") {
    // Digits are read in pairs, so an odd one out would send the loop past the end of the word.
    if (word.size() % 2 != 0) return std::nullopt;
    std::string key;
    for (std::size_t i = 2; i < word.size(); i += 2) {
      const int b = hexByte(word[i], word[i + 1]);
      if (b < 0) return std::nullopt;
      key += static_cast<char>(b);
    }
    return key;
  }
  std::size_t i = 0;
  const char32_t cp = cp437::decodeUtf8(word, i);
  if (i != word.size()) return std::nullopt;  // more than one character
  if (cp < 0x80) {
    // Blanks and control characters are written by name or in hex, so one standing bare was not
    // written by keyWord.
    if (cp <= 0x20 || cp == 0x7f) return std::nullopt;
    return std::string(1, static_cast<char>(cp));
  }
  const int b = cp437::fromUnicode(cp);
  if (b < 0) return std::nullopt;
  return std::string(1, static_cast<char>(b));
}

// The arguments come last and quoted because they may hold blanks. The version must hold none, as
// readHeader takes the third word for it.
std::string headerLine(std::string_view gameVersion, std::string_view language, std::string_view arguments) {
  return std::string(kMagic) + " " + std::to_string(kFormat) + " " + std::string(gameVersion) + " " +
         std::string(language) + " " + quoted(arguments) + "\n";
}

std::string eventLine(const Event& e) {
  switch (e.kind) {
    case Event::Kind::Key:
      return "key " + secondsText(e.time) + " " + keyWord(e.key) + "\n";
    case Event::Kind::Timeout:
      return "timeout " + secondsText(e.time) + "\n";
    case Event::Kind::Clock:
      return "clock " + exactText(e.clock) + "\n";
    case Event::Kind::Mono:
      // Exactly what the game was given: it works out waits from it.
      return "mono " + exactText(e.time) + "\n";
    case Event::Kind::Size:
      return "size " + secondsText(e.time) + " " + std::to_string(e.columns) + " " + std::to_string(e.rows) + "\n";
  }
  return "";
}

// For an unreadable save the text is the reason it failed, not its contents.
std::string saveLine(const StartSave& save) {
  switch (save.kind) {
    case StartSave::Kind::None: return "save none\n";
    case StartSave::Kind::Text: return "save " + quoted(save.text) + "\n";
    case StartSave::Kind::Unreadable: return "save unreadable " + quoted(save.text) + "\n";
  }
  return "";
}

// A failed read still has to be told apart: an occupied slot is recorded with its failure, an
// unoccupied one as no save at all.
StartSave startSaveOf(SaveSlot& slot) {
  try {
    return {StartSave::Kind::Text, slot.read()};
  } catch (const RuntimeFailure& failure) {
    // A directory or a device in its place fails to load as no save does,
    // and there is nothing a backup would keep.
    if (!slot.occupied()) return {StartSave::Kind::None, ""};
    return {StartSave::Kind::Unreadable, failure.what()};
  }
}

// The counterpart of startSaveOf: gives a replay an in-memory slot in the state that was recorded,
// so that the player's own save is not needed.
SaveInMemory slotHolding(const StartSave& save) {
  switch (save.kind) {
    case StartSave::Kind::Text: return SaveInMemory::holding(save.text);
    case StartSave::Kind::Unreadable: return SaveInMemory::unreadable(save.text);
    case StartSave::Kind::None: break;
  }
  return SaveInMemory::none();
}

namespace {

// The header line: format, game version, language and the argument tail,
// which may hold blanks. What is wrong with it, or "".
std::string readHeader(std::string_view line, Recording& rec, int& format) {
  const std::vector<std::string_view> w = words(line);
  // Four words are the least: magic, format, version and arguments. The language is left out of
  // this count because it may be missing.
  if (w.size() < 4 || w[0] != kMagic) return "not a recording of this game";
  const std::optional<int> given = count(w[1]);
  if (!given) return "bad format number \"" + std::string(w[1]) + "\"";
  if (*given < 1 || *given > kFormat)
    return "recording format " + std::to_string(*given) + " is not known here (this game reads " +
           std::to_string(kFormat) + ")";
  rec.gameVersion = w[2];
  const std::size_t quote = line.find('"');
  const std::optional<std::string> args = quote == std::string_view::npos ? std::nullopt : unquoted(line.substr(quote));
  if (!args) return "bad argument text";
  // The language stands between the version and the arguments; recordings
  // from before the game had languages name none.
  const std::size_t afterVersion = static_cast<std::size_t>(w[2].data() + w[2].size() - line.data());
  // With the version left out, the quoted arguments are taken for it and the quote falls inside
  // the third word. Stopping here also keeps the length in the next step from going below zero.
  if (quote < afterVersion) return "bad version \"" + std::string(w[2]) + "\"";
  std::string_view language = line.substr(afterVersion, quote - afterVersion);
  while (!language.empty() && language.front() == ' ') language.remove_prefix(1);
  while (!language.empty() && language.back() == ' ') language.remove_suffix(1);
  if (!language.empty()) {
    if (!validLanguageCode(language)) return "bad language \"" + std::string(language) + "\"";
    rec.language = language;
  }
  rec.arguments = *args;
  format = *given;
  return "";
}

// The save line after "save ": none, a text, or an unreadable one's
// failure. What is wrong with it, or "".
std::string readSave(std::string_view rest, Recording& rec) {
  StartSave save;
  if (rest == "none") {
    rec.save = save;
    return "";
  }
  // A saved text starts with a quote, so it cannot be mistaken for "none" or "unreadable", even if
  // it holds those words.
  if (rest.substr(0, 11) == "unreadable ") {
    save.kind = StartSave::Kind::Unreadable;
    rest.remove_prefix(11);
  } else {
    save.kind = StartSave::Kind::Text;
  }
  // Capped as a save file is, before and after the escapes (\xNN, four
  // characters a byte) are read: a save line of megabytes would take the
  // replay gigabytes.
  const std::string tooLong = "a save longer than any save file (" + std::to_string(kLargestSave / 1024) + " KiB)";
  // At worst each byte takes four characters, and the two quotes make the + 2.
  if (rest.size() > 4 * kLargestSave + 2) return tooLong;
  const std::optional<std::string> bytes = unquoted(rest);
  if (!bytes) return "bad save text";
  // Still needed after the first check: plain characters take one place each, so a text that
  // passed could hold about four times the limit.
  if (bytes->size() > kLargestSave) return tooLong;
  save.text = *bytes;
  rec.save = std::move(save);
  return "";
}

// An event line, its words each checked; a line of blanks is none. What is
// wrong with it, or "".
std::string readEvent(std::string_view line, int lineNo, double& lastTime, std::vector<Event>& events) {
  const std::vector<std::string_view> w = words(line);
  if (w.empty()) return "";
  Event e;
  e.line = lineNo;
  const std::optional<std::size_t> fields = fieldsOf(w[0], e.kind);
  if (!fields) return "unknown event \"" + std::string(w[0]) + "\"";
  if (w.size() < 1 + *fields) return "truncated line";
  if (w.size() > 1 + *fields) return "extra words after the " + std::string(w[0]) + " event";
  // This is the time of day, which falls back at midnight, so it is kept out of the order check
  // and leaves lastTime alone.
  if (e.kind == Event::Kind::Clock) {
    const std::optional<double> v = number(w[1]);
    if (!v) return "bad number \"" + std::string(w[1]) + "\"";
    e.clock = *v;
  } else {
    const std::optional<double> t = number(w[1]);
    if (!t || *t < 0) return "bad time \"" + std::string(w[1]) + "\"";
    // Key times are written to the microsecond, steady clock readings
    // exactly, so they may seem out of order by less than that.
    if (*t < lastTime - 1e-6) return "time " + std::string(w[1]) + " goes back";
    e.time = *t;
    // Keeps the latest time seen, so small steps back cannot add up. After 1.234568 a reading of
    // 1.2345679 passes, and the next is still measured against 1.234568.
    if (*t > lastTime) lastTime = *t;
    if (e.kind == Event::Kind::Key) {
      const std::optional<std::string> k = keyFromWord(w[2]);
      if (!k) return "unknown key \"" + std::string(w[2]) + "\"";
      e.key = *k;
    } else if (e.kind == Event::Kind::Size) {
      const std::optional<int> c = count(w[2]), r = count(w[3]);
      if (!c || !r) return "bad size \"" + std::string(w[2]) + " " + std::string(w[3]) + "\"";
      e.columns = *c;
      e.rows = *r;
    }
  }
  events.push_back(std::move(e));
  return "";
}

}  // namespace

// Reads line by line in a fixed order, with needSave holding back the events until the save has
// been read.
Parsed parse(std::string_view text) {
  Parsed out;
  Recording& rec = out.recording;
  auto refuse = [&](int line, std::string message) {
    // The recording keeps what was read before the fault, so the error has to be looked at first.
    out.error = ParseError{line, std::move(message)};
    return out;
  };
  int lineNo = 0;
  bool header = false;
  bool needSave = false;  // format 2 has its save line before the events
  double lastTime = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    // Comments and empty lines count too, so the number in an error or an event is the one an
    // editor shows.
    ++lineNo;
    const std::size_t nl = text.find('\n', at);
    // A line cut short can still look whole: "size 1.5 80 25" cut after the 2 would read as 2
    // rows. The missing line feed gives it away.
    if (nl == std::string_view::npos) return refuse(lineNo, "truncated line (no line end)");
    std::string_view line = text.substr(at, nl - at);
    at = nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    std::string fault;
    // Comes before the test for comments, so the header must be the very first line.
    if (!header) {
      int format = 0;
      fault = readHeader(line, rec, format);
      header = true;
      needSave = format >= 2;
    } else if (line.empty() || line[0] == '#') {
      continue;
    } else if (line.substr(0, 5) == "save ") {
      fault = needSave ? readSave(line.substr(5), rec) : "a save line belongs only right after the header";
      // Cleared so that a second save line is refused. Format 1 never sets it, so there any save
      // line is refused.
      needSave = false;
    } else if (needSave) {
      fault = "no save line after the header";
    } else {
      fault = readEvent(line, lineNo, lastTime, rec.events);
    }
    if (!fault.empty()) return refuse(lineNo, fault);
  }
  if (!header) return refuse(lineNo + 1, "empty recording: no header line");
  if (needSave) return refuse(lineNo + 1, "no save line after the header");
  return out;
}

}  // namespace recording
