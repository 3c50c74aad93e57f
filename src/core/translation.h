// The game's texts in another language. Texts are marked where they stand
// in the code, with the Finnish as the key, and looked up at run time in a
// catalogue read from a compiled gettext file (LANG.mo in the data
// directory). Without a catalogue every text is the Finnish one itself.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cp437.h"

// Finnish text (code page 437) to its translation (code page 437). A
// text with a context is keyed "context\x04text", as gettext keys it. A
// text printed after a count has one form per plural class of the
// language, kept as gettext keeps them: one after another, each ended by
// '\0'; the Finnish form serves every count.
class Catalogue {
 public:
  // The translation of a text, or the text itself when there is none.
  std::string_view lookup(std::string_view text) const;
  std::string_view lookup(std::string_view context, std::string_view text) const;
  // The form for a count (a whole count through the plural rule, one with
  // a fraction the last form: "1.5 euros").
  std::string_view lookup(std::string_view text, double count) const;
  std::string_view lookup(std::string_view context, std::string_view text, double count) const;
  bool empty() const { return entries_.empty(); }
  void add(std::string key, std::string translation) { entries_[std::move(key)] = std::move(translation); }
  // The header's plural rule, e.g. "(n != 1)", and its number of forms.
  void setPluralRule(std::string rule, unsigned forms) {
    pluralRule_ = std::move(rule);
    pluralForms_ = forms;
  }

 private:
  const std::string* find(std::string_view key) const;
  std::string_view form(std::string_view fallback, const std::string* forms, double count) const;
  std::map<std::string, std::string, std::less<>> entries_;
  std::string pluralRule_ = "0";
  unsigned pluralForms_ = 1;
};

// gettext's plural rule: C's ?:, ||, &&, comparisons and + - * / % over n
// and whole numbers. The form's index, or nothing when the rule does not
// parse or divides by zero.
std::optional<unsigned long> pluralIndex(std::string_view rule, unsigned long n);

// Reads the bytes of a compiled .mo file (either byte order), turning its
// UTF-8 into code page 437. False, with the reason, when the file is not
// a well-formed catalogue; every offset is checked against the size.
bool parseMoFile(std::string_view bytes, Catalogue& catalogue, std::string& error);

// A language code is letters, digits, '_' and '-' only, so that it can
// only ever name a file in the data directories.
bool validLanguageCode(std::string_view code);

// The directories where LANG.mo files are looked for, in order.
std::vector<std::string> catalogueDirectories();

// Finnish first (it needs no file), then every LANG.mo found, sorted.
std::vector<std::string> availableLanguages();

// Loads LANG.mo for a language other than Finnish. False, with the
// reason, when there is no such catalogue or it cannot be read.
bool loadLanguage(std::string_view code, Catalogue& catalogue, std::string& error);

// The catalogue every text is looked up in; empty (Finnish) until set.
void useCatalogue(Catalogue catalogue);
const Catalogue& currentCatalogue();

inline std::string_view translate(std::string_view text) { return currentCatalogue().lookup(text); }
inline std::string_view translate(std::string_view context, std::string_view text) {
  return currentCatalogue().lookup(context, text);
}
inline std::string_view translatePlural(std::string_view text, double count) {
  return currentCatalogue().lookup(text, count);
}
// An empty context is none, for tables whose texts mostly have none.
inline std::string_view translatePlural(std::string_view context, std::string_view text, double count) {
  return context.empty() ? currentCatalogue().lookup(text, count) : currentCatalogue().lookup(context, text, count);
}

// Whether a typed answer is the yes (Finnish "k") or no ("e") of the
// current language. Some questions have always taken the capital too,
// some only the small letter.
enum class Capital { Accepted, Refused };
bool isYes(std::string_view answer, Capital capital = Capital::Accepted);
bool isNo(std::string_view answer, Capital capital = Capital::Accepted);
// The small letters themselves, as a question shows them: "(k/e)".
std::string_view yesLetter();
std::string_view noLetter();

// Whether a pressed key is a screen's letter key (given as its capital,
// e.g. TRC("army key", "K")), in either case.
bool isLetterKey(std::string_view pressed, std::string_view capital);

// Marks a text for the catalogue (xgettext --keyword=TR) and translates it
// now. The literal is converted to code page 437 at compile time first.
#define TR(text) ::translate(text ""_cp)
// Marks a text in a table; it is translated where it is printed.
#define TR_NOOP(text) text ""_cp
// Marks a text the screen prints into a field of `width` columns: a menu
// row, a label before a number, a column of a table. The catalogue's test
// holds every translation to the width; a text padded with blanks to the
// full width is a label whose translation is padded to it too.
#define TRW(width, text) TR_NOOP(text)
// The same with a context, printed through translate(context, text).
#define TRCW(context, width, text) TR_NOOP(text)
// A text with a context, for the one-letter answers and keys.
#define TRC(context, text) ::translate(context, text ""_cp)
// Marks a text printed after a count, e.g. " kappaletta.", and gives its
// form for the count: one Finnish form, a singular and a plural in English.
#define TRP(text, count) ::translatePlural(text ""_cp, count)
// The same with a context, where one Finnish word counts different things.
#define TRCP(context, text, count) ::translatePlural(context, text ""_cp, count)
// Marks such a text in a table; translatePlural gives the form where it is
// printed.
#define TRP_NOOP(text) text ""_cp
#define TRCP_NOOP(context, text) text ""_cp
// Marks the texts of one printed line with numbers between them, for the
// catalogue's test only: from `column`, each text in turn (LINE_TEXT names
// one with a context) and each number at its widest, given in columns
// with its sign's blank and the blank after it (or a field padded to its
// width), must end within column 80, as the Finnish does.
#define LINE_FITS(column, ...) static_assert(true)
// Marks a line printed with a gap of blanks that a word (in another colour)
// is printed over from `column`, for the catalogue's test only: in every
// language the gap holds the word with one blank either side, no more.
#define WORD_IN_GAP(column, line, word) static_assert(true)
