/*
 * Checks the path from the bytes of a gettext catalogue to the words the player sees: parsing,
 * lookup by text, context and count, the choice of language, and the letters accepted as answers.
 * The parser tests build their catalogues in memory with moFile, so a single byte can be damaged
 * at a known place. Two later tests load the built English catalogue through loadLanguage and fail
 * if the build has not put it where that function looks. Catalogue objects are local to each test,
 * but useCatalogue sets the one that isYes, isNo and TRC consult, so the test that calls it ends
 * by putting an empty one back.
 */
#include "core/translation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/command_line.h"

namespace {

using namespace std::string_literals;

// A compiled catalogue laid out as msgfmt writes one: header, the table of
// originals, the table of translations, then the strings.
std::string moFile(const std::vector<std::pair<std::string, std::string>>& entries, bool bigEndian = false) {
  std::string out;
  const auto word = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      // Little-endian puts the low byte first, with shifts 0, 8, 16, 24; big-endian runs them the
      // other way.
      const int shift = bigEndian ? 24 - 8 * i : 8 * i;
      out += static_cast<char>((v >> shift) & 0xff);
    }
  };
  const auto n = static_cast<std::uint32_t>(entries.size());
  // The header is seven words, 28 bytes, and each table row is a length and an offset, 8 bytes.
  // With the five entries of kEntries the tables start at 28 and 68 and the strings at 108.
  const std::uint32_t originals = 28, translations = originals + 8 * n;
  std::uint32_t at = translations + 8 * n;
  word(0x950412de);
  word(0);
  word(n);
  word(originals);
  word(translations);
  word(0);
  word(0);
  std::string strings;
  // The first pass writes the row of every original, the second the row of every translation. The
  // strings gather separately in the same order, which keeps the running offset right once they
  // are appended after both tables.
  for (bool second : {false, true}) {
    for (const auto& [original, translation] : entries) {
      const std::string& s = second ? translation : original;
      word(static_cast<std::uint32_t>(s.size()));
      word(at);
      // The extra one skips the closing zero byte, which the stored length does not count.
      at += static_cast<std::uint32_t>(s.size()) + 1;
      strings += s + '\0';
    }
  }
  return out + strings;
}

// The byte \x04 parts a context from its text, so "answer\x04k" is the text "k" in the context
// "answer". The entry with the empty original is the catalogue's header. moFile keeps this order
// and does not sort.
const std::vector<std::pair<std::string, std::string>> kEntries = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"Budjetti", "Budget"},
    {"Lapsilisät", "Child allowance"},
    {"answer\x04k", "y"},
    {"Tyhjä", ""},
};

TEST(MoFile, ReadsEntriesAndContextsInEitherByteOrder) {
  for (bool bigEndian : {false, true}) {
    // A fresh catalogue for each byte order, so the second round cannot pass on entries read in
    // the first.
    Catalogue c;
    std::string error;
    ASSERT_TRUE(parseMoFile(moFile(kEntries, bigEndian), c, error)) << error;
    EXPECT_EQ(c.lookup("Budjetti"), "Budget");
    // Keys and translations are in the screen's code page.
    EXPECT_EQ(c.lookup(cp437::fromUtf8("Lapsilisät")), "Child allowance");
    EXPECT_EQ(c.lookup("answer", "k"), "y");
    // A text stored under a context is not found without it, so the key itself comes back.
    EXPECT_EQ(c.lookup("k"), "k");
    // An empty translation leaves the Finnish.
    EXPECT_EQ(c.lookup(cp437::fromUtf8("Tyhjä")), cp437::fromUtf8("Tyhjä"));
    EXPECT_EQ(c.lookup("Ei ole"), "Ei ole");
  }
}

TEST(MoFile, DamagedFilesAreRefusedWithoutReadingOutside) {
  const std::string good = moFile(kEntries);
  std::string wrongCharset = moFile({{"", "Content-Type: text/plain; charset=ISO-8859-1\n"}, {"a", "b"}});
  std::string offsetOutside = good;
  // Row 1 of the originals starts at 28 + 8 = 36: bytes 36 to 39 hold the length and 40 to 43 the
  // offset. Byte 43 is the offset's high byte in this little-endian file, which sends it far past
  // the end.
  offsetOutside[28 + 8 + 7] = '\x7f';  // the second original's offset
  std::string lengthOutside = good;
  lengthOutside[28 + 8 + 3] = '\x7f';  // the second original's length, high byte
  std::string hugeCount = good;
  // Bytes 8 to 11 hold the count, here 0x7fffffff. Eight times that does not fit in 32 bits, so a
  // table size worked out in 32 bits would wrap.
  hugeCount.replace(8, 4, "\xff\xff\xff\x7f");
  std::string tableOutside = good;
  // The translations table now starts at 0xfffffff0. Adding its 40 bytes in 32 bits would wrap
  // round to 24, which looks like a place inside the file.
  tableOutside.replace(16, 4, "\xf0\xff\xff\xff");
  // Plural entries need a header rule that every count can use, and one
  // form for each of its classes.
  const auto plurals = [](const std::string& forms, std::string translation = "euro\0euros"s) {
    // The s suffix on the literals keeps the zero byte between singular and plural; a plain
    // literal would end at "euroa".
    return moFile({{"", "Content-Type: text/plain; charset=UTF-8\n" + forms}, {"euroa\0euroa"s, translation}});
  };
  // Some cases also pin the order of the checks. The 22 bytes of plain text are shorter than a
  // header, yet must be refused for their first word. Cutting at 60 leaves the header whole but
  // ends inside the originals table, which runs to 68. The rule n+1 is refused because a count of
  // 1 already gives 2, while only forms 0 and 1 exist.
  const std::pair<std::string, std::string> cases[] = {
      {"", "too short"},
      {good.substr(0, 3), "too short"},
      {"not a catalogue at all", "not a compiled"},
      {good.substr(0, 18), "truncated header"},
      {good.substr(0, 60), "outside the file"},
      {offsetOutside, "outside the file"},
      {lengthOutside, "outside the file"},
      {hugeCount, "outside the file"},
      {tableOutside, "outside the file"},
      {wrongCharset, "not in UTF-8"},
      {plurals(""), "without Plural-Forms"},
      {plurals("Plural-Forms: nplurals=3; plural=n%3;\n"), "2 of the header's 3 forms"},
      {plurals("Plural-Forms: nplurals=2; plural=(n != 1);\n", "euro"), "1 of the header's 2 forms"},
      {plurals("Plural-Forms: nplurals=2; plural=n+1;\n"), "damaged Plural-Forms"},
      {plurals("Plural-Forms: nplurals=2; plural=(n !=;\n"), "damaged Plural-Forms"},
      {plurals("Plural-Forms: nplurals=0; plural=0;\n"), "damaged Plural-Forms"},
      {plurals("Plural-Forms: plural=0\n"), "damaged Plural-Forms"},
  };
  for (const auto& [bytes, reason] : cases) {
    Catalogue c;
    c.add("kept", "as it was");
    std::string error;
    EXPECT_FALSE(parseMoFile(bytes, c, error)) << reason;
    // The reason is compared too, since a false result alone would not tell which check refused
    // the file.
    EXPECT_NE(error.find(reason), std::string::npos) << error;
    EXPECT_EQ(c.lookup("kept"), "as it was") << "a refused file must not touch the catalogue";
  }
}

const std::string kEnglishPlurals = "Content-Type: text/plain; charset=UTF-8\nPlural-Forms: nplurals=2; plural=(n != 1);\n";

TEST(MoFile, PluralEntriesGiveTheFormForTheCount) {
  Catalogue c;
  std::string error;
  ASSERT_TRUE(parseMoFile(moFile({{"", kEnglishPlurals},
                                  {"euroa\0euroa"s, "euro\0euros"s},
                                  {"members\x04 kappaletta.\0 kappaletta."s, " member.\0 members."s},
                                  {"Budjetti", "Budget"}}),
                          c, error))
      << error;
  // The sign is ignored, so -1 takes the form of 1. A fraction must not be cut to a whole number
  // first, or 1.5 would give "euro"; 1e12 is a count too large for 32 bits.
  const std::pair<double, const char*> counts[] = {{1, "euro"}, {-1, "euro"}, {0, "euros"}, {2, "euros"},
                                                   {1.5, "euros"}, {1e12, "euros"}};
  for (const auto& [n, want] : counts) EXPECT_EQ(c.lookup("euroa", n), want) << n;
  EXPECT_EQ(c.lookup("members", " kappaletta.", 1), " member.");
  EXPECT_EQ(c.lookup("members", " kappaletta.", 7), " members.");
  // Without a count the first form stands; a text that is no plural entry
  // is the same for every count, and one not in the catalogue is the Finnish.
  EXPECT_EQ(c.lookup("euroa"), "euro");
  EXPECT_EQ(c.lookup("Budjetti", 5), "Budget");
  EXPECT_EQ(c.lookup("kpl", 5), "kpl");
  // Finnish has one form for every count.
  EXPECT_EQ(Catalogue{}.lookup("members", " kappaletta.", 1), " kappaletta.");
}

TEST(MoFile, PluralRulesOfOtherLanguagesEvaluateAsC) {
  // For 13, n%10 is 3 but n%100 is neither below 10 nor at least 20, so the form is 2. For 22 both
  // conditions hold and the form is 1.
  const char* polish = "(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2)";
  // Each row is rule, count and expected form. The rules without brackets depend on C's precedence
  // and grouping: n/2%3 at 10 is (10/2)%3 = 2, and !(n<=1) + 2*3 - 6 at 5 is 1 + 6 - 6 = 1.
  const std::tuple<const char*, unsigned long, unsigned long> cases[] = {
      {"(n != 1)", 1, 0}, {"(n != 1)", 0, 1}, {"n>1", 1, 0},  {"n>1", 2, 1},     {"0", 9, 0},
      {polish, 1, 0},     {polish, 3, 1},     {polish, 13, 2}, {polish, 22, 1},  {polish, 25, 2},
      {"!(n<=1) + 2*3 - 6", 5, 1},            {"n/2%3", 10, 2}, {"n==1||n==2 ? n-1 : 2", 2, 1},
  };
  for (const auto& [rule, n, want] : cases) EXPECT_EQ(pluralIndex(rule, n), want) << rule << " n=" << n;
  // Division by zero must give no result, even when the zero appears only on evaluation, as in
  // n%(n-n). "1 2" is refused for what follows a complete expression.
  for (const char* bad : {"", "n !", "(n", "n ? 1", "n/0", "n%(n-n)", "x", "1 2"})
    EXPECT_EQ(pluralIndex(bad, 3), std::nullopt) << bad;
}

TEST(Languages, CodesNameOnlyFilesInTheDataDirectories) {
  for (const char* good : {"en", "fi", "pt_BR", "sr-Latn"}) EXPECT_TRUE(validLanguageCode(good)) << good;
  // The last code has only permitted letters and fails for its length, 17 characters.
  for (const char* bad : {"", "../en", "en/x", "en.mo", "e n", "abcdefghijklmnopq"})
    EXPECT_FALSE(validLanguageCode(bad)) << bad;

  Catalogue c;
  std::string error;
  EXPECT_FALSE(loadLanguage("../../etc/passwd", c, error));
  EXPECT_NE(error.find("not a language code"), std::string::npos);
  // The code is well formed here, so the error is about the absent catalogue and not about the
  // code.
  EXPECT_FALSE(loadLanguage("xx", c, error));
  EXPECT_NE(error.find("no catalogue for the language xx"), std::string::npos);
  // Finnish needs no file.
  EXPECT_TRUE(loadLanguage("fi", c, error));
  EXPECT_TRUE(c.empty());
}

TEST(Languages, TheBuiltCatalogueIsFoundAndListed) {
  const std::vector<std::string> found = availableLanguages();
  // Stops the test before found[0] is read from an empty list.
  ASSERT_GE(found.size(), 2u);
  EXPECT_EQ(found[0], "fi");
  EXPECT_NE(std::find(found.begin(), found.end(), "en"), found.end());
  Catalogue c;
  std::string error;
  ASSERT_TRUE(loadLanguage("en", c, error)) << error;
  EXPECT_EQ(c.lookup(cp437::fromUtf8("Seuraava viikko")), "Next week");
  EXPECT_EQ(c.lookup("answer", "e"), "n");
  EXPECT_EQ(c.lookup("euroa", 1), "euro");
  EXPECT_EQ(c.lookup("euroa", 3), "euros");
}

// The option, then VALTAKOURA_LANG, then the desktop's language as gettext
// reads it, then Finnish.
TEST(Languages, TheOptionBeatsTheEnvironmentAndTheDesktopsLanguageFinnishIsTheDefault) {
  // There is en_GB but no en_US: the first must be matched whole, the second falls back to en.
  const std::vector<std::string> available{"fi", "en", "en_GB"};
  // A null option means none was given, and a variable absent from the map is unset, which differs
  // from one set to "". Note the LANGUAGE row "de:sv": when nothing in the list is available the
  // result is Finnish, and LANG's en_US is not tried.
  const struct Case {
    const char* option;
    std::map<std::string, std::string> environment;
    const char* language;
  } cases[] = {
      {"en", {{"VALTAKOURA_LANG", "fi"}}, "en"},
      {"fi", {{"LANG", "en_US.UTF-8"}}, "fi"},
      {nullptr, {{"VALTAKOURA_LANG", "en"}}, "en"},
      {nullptr, {{"VALTAKOURA_LANG", "fi"}, {"LANG", "en_US.UTF-8"}}, "fi"},
      {nullptr, {{"VALTAKOURA_LANG", ""}}, "fi"},
      {nullptr, {}, "fi"},
      // The desktop's, where the game has it.
      {nullptr, {{"LANG", "en_US.UTF-8"}}, "en"},
      {nullptr, {{"LANG", "en"}}, "en"},
      {nullptr, {{"LANG", "en_GB.UTF-8@euro"}}, "en_GB"},
      {nullptr, {{"LANG", "fi_FI.UTF-8"}}, "fi"},
      {nullptr, {{"LANG", "sv_FI.UTF-8"}}, "fi"},
      {nullptr, {{"LANG", "C.UTF-8"}}, "fi"},
      {nullptr, {{"LANG", "POSIX"}}, "fi"},
      {nullptr, {{"LC_MESSAGES", "en_US.UTF-8"}, {"LANG", "fi_FI.UTF-8"}}, "en"},
      {nullptr, {{"LC_ALL", "fi_FI.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}}, "fi"},
      {nullptr, {{"LC_ALL", ""}, {"LC_MESSAGES", "en_US.UTF-8"}}, "en"},
      // LANGUAGE's list goes first, its first language the game has...
      {nullptr, {{"LANGUAGE", "de:en"}, {"LANG", "de_DE.UTF-8"}}, "en"},
      {nullptr, {{"LANGUAGE", "fi:en"}, {"LANG", "en_US.UTF-8"}}, "fi"},
      {nullptr, {{"LANGUAGE", "en_US"}, {"LANG", "fi_FI.UTF-8"}}, "en"},
      {nullptr, {{"LANGUAGE", "de:sv"}, {"LANG", "en_US.UTF-8"}}, "fi"},
      {nullptr, {{"LANGUAGE", "::en"}, {"LANG", "de_DE.UTF-8"}}, "en"},
      // ...but not in the C locale, nor without any locale.
      {nullptr, {{"LANGUAGE", "en"}, {"LANG", "C.UTF-8"}}, "fi"},
      {nullptr, {{"LANGUAGE", "en"}, {"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}}, "fi"},
      {nullptr, {{"LANGUAGE", "en"}}, "fi"},
  };
  for (const Case& c : cases) {
    CommandLine options;
    if (c.option != nullptr) options.language = c.option;
    // Stands in for getenv, giving null for an unset variable, so the real environment has no say.
    // The pointer refers to the string inside the case, which outlives the call.
    const auto variable = [&](const char* name) -> const char* {
      const auto it = c.environment.find(name);
      return it == c.environment.end() ? nullptr : it->second.c_str();
    };
    std::string where = c.option != nullptr ? std::string("--lang ") + c.option : "";
    for (const auto& [name, value] : c.environment) where += " " + name + "=" + value;
    EXPECT_EQ(chosenLanguage(options, variable, available), c.language) << where;
  }
}

TEST(Answers, FollowTheLanguageAndTheCapitalRule) {
  struct Case {
    const char* typed;
    bool yesFinnish, noFinnish, yesEnglish, noEnglish;
  };
  const Case cases[] = {
      {"k", true, false, false, false}, {"e", false, true, false, false}, {"y", false, false, true, false},
      {"n", false, false, false, true}, {"Y", false, false, true, false}, {"yes", false, false, false, false},
      {"", false, false, false, false},
  };
  Catalogue english;
  std::string error;
  ASSERT_TRUE(loadLanguage("en", english, error)) << error;
  for (const Case& c : cases) {
    // An empty catalogue returns each text unchanged, so the Finnish letters k and e apply.
    useCatalogue(Catalogue{});
    EXPECT_EQ(isYes(c.typed), c.yesFinnish) << c.typed;
    EXPECT_EQ(isNo(c.typed), c.noFinnish) << c.typed;
    useCatalogue(english);
    EXPECT_EQ(isYes(c.typed), c.yesEnglish) << c.typed;
    EXPECT_EQ(isNo(c.typed), c.noEnglish) << c.typed;
  }
  // Questions that refuse the capital refuse it in English too.
  EXPECT_FALSE(isYes("Y", Capital::Refused));
  EXPECT_TRUE(isYes("y", Capital::Refused));
  // The English catalogue is still in use from the loop's last round, and these checks need it.
  // The key to press is the translated one, so the Finnish p no longer works.
  EXPECT_TRUE(isLetterKey("h", TRC("recruitment key", "P")));
  EXPECT_FALSE(isLetterKey("p", TRC("recruitment key", "P")));
  // Puts Finnish back for whatever runs next, and shows that p works again.
  useCatalogue(Catalogue{});
  EXPECT_TRUE(isLetterKey("p", TRC("recruitment key", "P")));
}

}  // namespace
