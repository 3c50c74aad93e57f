#include "core/translation.h"

#include <dirent.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "core/data_dir.h"
#include "core/failure.h"
#include "core/paths.h"
#include "core/regular_file.h"

namespace {

std::string contextKey(std::string_view context, std::string_view text) {
  std::string key(context);
  key += '\x04';
  key += text;
  return key;
}

// Form i of a translation's forms; a text with one form serves every count.
std::string_view nthForm(std::string_view forms, unsigned long i) {
  for (; i > 0; --i) {
    const auto end = forms.find('\0');
    // No '\0' follows the last form, so an index too large stays on it: of "a\0b", form 1 is "b"
    // and so is form 5.
    if (end == std::string_view::npos) break;
    forms.remove_prefix(end + 1);
  }
  return forms.substr(0, forms.find('\0'));
}

// The rule's grammar, loosest first, parsed and evaluated in one pass.
class Rule {
 public:
  Rule(std::string_view text, unsigned long n) : text_(text), n_(n) {}

  std::optional<unsigned long> value() {
    const unsigned long v = ternary();
    skipBlanks();
    // Text left over fails the rule too: "n 1" reads n, then stops short of the end and gives
    // nothing.
    if (failed_ || at_ != text_.size()) return std::nullopt;
    return v;
  }

 private:
  unsigned long ternary() {
    const unsigned long condition = binary(0);
    if (!take("?")) return condition;
    // Parsing and evaluating are one pass, so both branches are computed before one is picked. The
    // last branch is itself a ternary, which lets a chain of conditions group to the right.
    const unsigned long yes = ternary();
    if (!take(":")) failed_ = true;
    const unsigned long no = ternary();
    return condition ? yes : no;
  }

  // Binary operators by level, as C binds them; the longer of two
  // operators that start alike comes first.
  unsigned long binary(std::size_t level) {
    // Shorter levels are filled up with empty strings. The search below must skip these, since an
    // empty token matches anywhere.
    static constexpr std::array<std::string_view, 4> kLevels[] = {
        {"||"}, {"&&"}, {"==", "!="}, {"<=", ">=", "<", ">"}, {"+", "-"}, {"*", "/", "%"}};
    if (level == std::size(kLevels)) return unary();
    unsigned long left = binary(level + 1);
    // The result so far becomes the left side of the next operator, so equals group from the left:
    // 7 - 2 - 1 is 4. The right side is read one level tighter.
    for (;;) {
      const auto op = std::find_if(kLevels[level].begin(), kLevels[level].end(),
                                   [&](std::string_view o) { return !o.empty() && peek(o); });
      // take() no longer advances after a failure, so without the test of failed_ the same
      // operator would be found here forever.
      if (op == kLevels[level].end() || failed_) return left;
      take(*op);
      left = apply(*op, left, binary(level + 1));
    }
  }

  unsigned long apply(std::string_view op, unsigned long a, unsigned long b) {
    if ((op == "/" || op == "%") && b == 0) {
      // The 0 returned is only a filler; value() sees failed_ and gives no result.
      failed_ = true;
      return 0;
    }
    if (op == "||") return a || b;
    if (op == "&&") return a && b;
    if (op == "==") return a == b;
    if (op == "!=") return a != b;
    if (op == "<") return a < b;
    if (op == ">") return a > b;
    if (op == "<=") return a <= b;
    if (op == ">=") return a >= b;
    if (op == "+") return a + b;
    // The arithmetic is unsigned: for n = 0, "n - 1" wraps to the largest number, which
    // parseMoFile refuses as a form index.
    if (op == "-") return a - b;
    if (op == "*") return a * b;
    if (op == "/") return a / b;
    return a % b;
  }

  unsigned long unary() {
    if (take("!")) return !unary();
    if (take("(")) {
      const unsigned long v = ternary();
      if (!take(")")) failed_ = true;
      return v;
    }
    if (take("n")) return n_;
    skipBlanks();
    if (at_ >= text_.size() || text_[at_] < '0' || text_[at_] > '9') {
      failed_ = true;
      return 0;
    }
    unsigned long v = 0;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') v = v * 10 + (text_[at_++] - '0');
    return v;
  }

  void skipBlanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n')) ++at_;
  }
  // Moves past blanks even when the token does not match; they mean nothing between tokens.
  bool peek(std::string_view token) {
    skipBlanks();
    return text_.substr(at_, token.size()) == token;
  }
  // Nothing clears failed_, so after the first failure no token is taken and the recursion
  // unwinds.
  bool take(std::string_view token) {
    if (failed_ || !peek(token)) return false;
    at_ += token.size();
    return true;
  }

  std::string_view text_;
  unsigned long n_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

}  // namespace

std::optional<unsigned long> pluralIndex(std::string_view rule, unsigned long n) { return Rule(rule, n).value(); }

// The map's std::less<> lets a view be looked up without building a string. The pointer holds as
// long as the entry does.
const std::string* Catalogue::find(std::string_view key) const {
  const auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

std::string_view Catalogue::form(std::string_view fallback, const std::string* forms, double count) const {
  if (forms == nullptr) return fallback;
  const double whole = std::abs(count);
  unsigned long i = pluralForms_ - 1;
  // The sign is dropped, so -1 counts as 1. With the rule "(n != 1)" and two forms, 1 gives form
  // 0, 2 gives form 1, and 1.5 skips the rule for the last form. The limit of 4e9 keeps the cast
  // within a 32-bit unsigned long.
  if (whole == std::floor(whole) && whole < 4e9) i = pluralIndex(pluralRule_, static_cast<unsigned long>(whole)).value_or(0);
  // Loading tries the rule only for counts up to 1000, so an index for a larger one is held to the
  // last form here.
  return nthForm(*forms, std::min<unsigned long>(i, pluralForms_ - 1));
}

std::string_view Catalogue::lookup(std::string_view text) const {
  const std::string* found = find(text);
  return found ? nthForm(*found, 0) : text;
}

std::string_view Catalogue::lookup(std::string_view context, std::string_view text) const {
  // Spares building the joined key when there is no catalogue, as in Finnish.
  if (entries_.empty()) return text;
  const std::string* found = find(contextKey(context, text));
  return found ? nthForm(*found, 0) : text;
}

std::string_view Catalogue::lookup(std::string_view text, double count) const { return form(text, find(text), count); }

std::string_view Catalogue::lookup(std::string_view context, std::string_view text, double count) const {
  if (entries_.empty()) return text;
  return form(text, find(contextKey(context, text)), count);
}

namespace {

// A compiled catalogue's bytes, in either byte order, read with bounds
// checks: a number or a text outside the file is no part of it.
class MoFile {
 public:
  explicit MoFile(std::string_view bytes) : bytes_(bytes) {}

  // Finds the byte order from the magic number; false when it is in
  // neither.
  bool knowsByteOrder() {
    std::uint32_t magic = 0;
    word(0, magic);
    if (magic == kMagic) return true;
    bigEndian_ = true;
    word(0, magic);
    return magic == kMagic;
  }

  bool word(std::size_t at, std::uint32_t& out) const {
    const auto size = bytes_.size();
    if (at > size || size - at < 4) return false;
    out = bigEndian_ ? byteAt(at) << 24 | byteAt(at + 1) << 16 | byteAt(at + 2) << 8 | byteAt(at + 3)
                     : byteAt(at + 3) << 24 | byteAt(at + 2) << 16 | byteAt(at + 1) << 8 | byteAt(at);
    return true;
  }

  // The string at table entry i: its length and offset, within the file.
  bool stringAt(std::uint32_t table, std::uint32_t i, std::string_view& out) const {
    const auto size = bytes_.size();
    std::uint32_t length = 0, offset = 0;
    const std::uint64_t at = std::uint64_t(table) + std::uint64_t(i) * 8;
    if (at > size || !word(static_cast<std::size_t>(at), length) || !word(static_cast<std::size_t>(at) + 4, offset))
      return false;
    if (offset > size || size - offset < length) return false;
    out = bytes_.substr(offset, length);
    return true;
  }

 private:
  static constexpr std::uint32_t kMagic = 0x950412de;
  std::uint32_t byteAt(std::size_t i) const {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[i]));
  }

  std::string_view bytes_;
  bool bigEndian_ = false;
};

// Where the entries are: how many, and the tables of their originals and
// translations.
struct MoTables {
  std::uint32_t count = 0, originals = 0, translations = 0;
};

// The magic number, the revision and the tables; what is wrong with them,
// or "".
std::string readTables(MoFile& file, MoTables& tables) {
  std::uint32_t magic = 0;
  if (!file.word(0, magic)) return "too short for a catalogue";
  if (!file.knowsByteOrder()) return "not a compiled gettext catalogue";
  std::uint32_t revision = 0;
  if (!file.word(4, revision) || !file.word(8, tables.count) || !file.word(12, tables.originals) ||
      !file.word(16, tables.translations))
    return "truncated header";
  if ((revision >> 16) != 0) return "unknown catalogue revision";
  return "";
}

// The header entry (the one with an empty original) first: its plural rule
// decides how many forms an entry has. Every entry must lie in the file.
std::string readHeaderEntry(const MoFile& file, const MoTables& tables, Catalogue& read, unsigned& forms) {
  for (std::uint32_t i = 0; i < tables.count; ++i) {
    std::string_view original, translation;
    if (!file.stringAt(tables.originals, i, original) || !file.stringAt(tables.translations, i, translation))
      return "an entry lies outside the file";
    if (!original.empty()) continue;
    // The texts must be UTF-8, which is all the game converts.
    if (translation.find("charset=") != std::string_view::npos &&
        translation.find("charset=UTF-8") == std::string_view::npos)
      return "the catalogue is not in UTF-8";
    const auto at = translation.find("Plural-Forms:");
    if (at == std::string_view::npos) continue;
    const std::string_view line = translation.substr(at, translation.find('\n', at) - at);
    const auto nplurals = line.find("nplurals="), plural = line.find("plural=", nplurals + 1);
    const auto end = line.rfind(';');
    if (nplurals == std::string_view::npos || plural == std::string_view::npos || end == std::string_view::npos ||
        end < plural)
      return "damaged Plural-Forms in the header";
    forms = static_cast<unsigned>(std::strtoul(std::string(line.substr(nplurals + 9)).c_str(), nullptr, 10));
    const std::string rule(line.substr(plural + 7, end - plural - 7));
    // Every count a screen prints must find one of the forms.
    bool valid = forms >= 1 && forms <= 6;
    for (unsigned long n = 0; valid && n <= 1000; ++n) valid = pluralIndex(rule, n).value_or(forms) < forms;
    if (!valid) return "damaged Plural-Forms in the header";
    read.setPluralRule(rule, forms);
  }
  return "";
}

// A translation's forms in code page 437, form by form: the code page has
// no glyph for the '\0' between them.
std::string formsInCodePage(std::string_view translation) {
  std::string converted;
  for (std::size_t from = 0; from <= translation.size();) {
    const auto to = std::min(translation.find('\0', from), translation.size());
    if (from > 0) converted += '\0';
    converted += cp437::fromUtf8(translation.substr(from, to - from));
    from = to + 1;
  }
  return converted;
}

// Every other entry, keyed by its original in code page 437.
std::string readEntries(const MoFile& file, const MoTables& tables, unsigned forms, Catalogue& read) {
  for (std::uint32_t i = 0; i < tables.count; ++i) {
    std::string_view original, translation;
    file.stringAt(tables.originals, i, original);
    file.stringAt(tables.translations, i, translation);
    if (original.empty()) continue;
    // A plural entry is keyed by its first text; its translation keeps
    // every form.
    const bool plural = original.find('\0') != std::string_view::npos;
    original = original.substr(0, original.find('\0'));
    if (plural) {
      const auto given = static_cast<unsigned>(std::count(translation.begin(), translation.end(), '\0')) + 1;
      if (forms == 0) return "a plural entry without Plural-Forms in the header";
      if (given != forms)
        return "a plural entry with " + std::to_string(given) + " of the header's " + std::to_string(forms) + " forms";
      if (translation.find('\0') == 0) continue;
    } else {
      translation = translation.substr(0, translation.find('\0'));
    }
    if (translation.empty()) continue;
    read.add(cp437::fromUtf8(original), formsInCodePage(translation));
  }
  return "";
}

}  // namespace

// The game reads .mo files itself rather than through libintl: gettext()
// needs the player's locale to name the language and to exist on the
// machine, and the game must work the same under LANG=C and with the
// catalogue beside the executable.
bool parseMoFile(std::string_view bytes, Catalogue& catalogue, std::string& error) {
  MoFile file(bytes);
  MoTables tables;
  Catalogue read;
  unsigned forms = 0;
  std::string problem = readTables(file, tables);
  if (problem.empty()) problem = readHeaderEntry(file, tables, read, forms);
  if (problem.empty()) problem = readEntries(file, tables, forms, read);
  if (!problem.empty()) {
    error = std::move(problem);
    return false;
  }
  catalogue = std::move(read);
  return true;
}

bool validLanguageCode(std::string_view code) {
  if (code.empty() || code.size() > 16) return false;
  return std::all_of(code.begin(), code.end(), [](char c) {
    // Plain ranges, as the answer of isalpha depends on the locale.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

std::vector<std::string> catalogueDirectories() {
  // Not the current directory: --help would list whatever .mo lies there.
  return dataDirectories();
}

std::vector<std::string> availableLanguages() {
  std::vector<std::string> found;
  for (const std::string& dir : catalogueDirectories()) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) continue;
    while (const dirent* e = ::readdir(d)) {
      // CODE.mo; not ".mo", a hidden file without an extension.
      const std::string_view name = e->d_name;
      if (name.size() <= 3 || name.substr(name.size() - 3) != ".mo") continue;
      const std::string_view code = name.substr(0, name.size() - 3);
      if (validLanguageCode(code) && code != "fi") found.emplace_back(code);
    }
    ::closedir(d);
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  found.insert(found.begin(), "fi");
  return found;
}

bool loadLanguage(std::string_view code, Catalogue& catalogue, std::string& error) {
  if (!validLanguageCode(code)) {
    error = "not a language code: " + std::string(code);
    return false;
  }
  if (code == "fi") {
    catalogue = Catalogue{};
    return true;
  }
  const std::string file = std::string(code) + ".mo";
  for (const std::string& dir : catalogueDirectories()) {
    const std::string path = paths::join(dir, file);
    if (!paths::isRegularFile(path)) continue;
    std::string bytes;
    try {
      bytes = readRegularFile(path, std::numeric_limits<std::size_t>::max());
    } catch (const RuntimeFailure&) {
      error = "cannot read " + path;
      return false;
    }
    if (!parseMoFile(bytes, catalogue, error)) {
      error = path + ": " + error;
      return false;
    }
    return true;
  }
  error = "no catalogue for the language " + std::string(code);
  return false;
}

namespace {

Catalogue& activeCatalogue() {
  // Built at the first call, so it is ready even for code that runs before main.
  static Catalogue catalogue;
  return catalogue;
}

// An exact match may have any length. Case is ignored only for single letters a to z, so others,
// such as "ä", must match exactly.
bool sameLetter(std::string_view typed, std::string_view letter, bool capitalToo) {
  if (typed == letter) return true;
  if (!capitalToo || typed.size() != 1 || letter.size() != 1) return false;
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  return upper(typed[0]) == upper(letter[0]);
}

}  // namespace

// Views that translate() gave out earlier may point into the catalogue replaced here, so none may
// be kept across this call.
void useCatalogue(Catalogue catalogue) { activeCatalogue() = std::move(catalogue); }
const Catalogue& currentCatalogue() { return activeCatalogue(); }

// TRANSLATORS: the letter that answers yes to a "(k/e)" question.
std::string_view yesLetter() { return TRC("answer", "k"); }
// TRANSLATORS: the letter that answers no to a "(k/e)" question.
std::string_view noLetter() { return TRC("answer", "e"); }

bool isYes(std::string_view answer, Capital capital) {
  return sameLetter(answer, yesLetter(), capital == Capital::Accepted);
}

bool isNo(std::string_view answer, Capital capital) {
  return sameLetter(answer, noLetter(), capital == Capital::Accepted);
}

bool isLetterKey(std::string_view pressed, std::string_view capital) { return sameLetter(pressed, capital, true); }
