#include "core/translation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"

namespace {

// A compiled catalogue laid out as msgfmt writes one: header, the table of
// originals, the table of translations, then the strings.
std::string moFile(const std::vector<std::pair<std::string, std::string>>& entries, bool bigEndian = false) {
  std::string out;
  const auto word = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      const int shift = bigEndian ? 24 - 8 * i : 8 * i;
      out += static_cast<char>((v >> shift) & 0xff);
    }
  };
  const auto n = static_cast<std::uint32_t>(entries.size());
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
  for (bool second : {false, true}) {
    for (const auto& [original, translation] : entries) {
      const std::string& s = second ? translation : original;
      word(static_cast<std::uint32_t>(s.size()));
      word(at);
      at += static_cast<std::uint32_t>(s.size()) + 1;
      strings += s + '\0';
    }
  }
  return out + strings;
}

const std::vector<std::pair<std::string, std::string>> kEntries = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"Budjetti", "Budget"},
    {"Lapsilisät", "Child allowance"},
    {"answer\x04k", "y"},
    {"Tyhjä", ""},
};

TEST(MoFile, ReadsEntriesAndContextsInEitherByteOrder) {
  for (bool bigEndian : {false, true}) {
    Catalogue c;
    std::string error;
    ASSERT_TRUE(parseMoFile(moFile(kEntries, bigEndian), c, error)) << error;
    EXPECT_EQ(c.lookup("Budjetti"), "Budget");
    // Keys and translations are in the screen's code page.
    EXPECT_EQ(c.lookup(cp437::fromUtf8("Lapsilisät")), "Child allowance");
    EXPECT_EQ(c.lookup("answer", "k"), "y");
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
  offsetOutside[28 + 8 + 7] = '\x7f';  // the second original's offset
  std::string lengthOutside = good;
  lengthOutside[28 + 8 + 3] = '\x7f';  // the second original's length, high byte
  std::string hugeCount = good;
  hugeCount.replace(8, 4, "\xff\xff\xff\x7f");
  std::string tableOutside = good;
  tableOutside.replace(16, 4, "\xf0\xff\xff\xff");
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
  };
  for (const auto& [bytes, reason] : cases) {
    Catalogue c;
    c.add("kept", "as it was");
    std::string error;
    EXPECT_FALSE(parseMoFile(bytes, c, error)) << reason;
    EXPECT_NE(error.find(reason), std::string::npos) << error;
    EXPECT_EQ(c.lookup("kept"), "as it was") << "a refused file must not touch the catalogue";
  }
}

TEST(Languages, CodesNameOnlyFilesInTheDataDirectories) {
  for (const char* good : {"en", "fi", "pt_BR", "sr-Latn"}) EXPECT_TRUE(validLanguageCode(good)) << good;
  for (const char* bad : {"", "../en", "en/x", "en.mo", "e n", "abcdefghijklmnopq"})
    EXPECT_FALSE(validLanguageCode(bad)) << bad;

  Catalogue c;
  std::string error;
  EXPECT_FALSE(loadLanguage("../../etc/passwd", c, error));
  EXPECT_NE(error.find("not a language code"), std::string::npos);
  EXPECT_FALSE(loadLanguage("xx", c, error));
  EXPECT_NE(error.find("no catalogue for the language xx"), std::string::npos);
  // Finnish needs no file.
  EXPECT_TRUE(loadLanguage("fi", c, error));
  EXPECT_TRUE(c.empty());
}

TEST(Languages, TheBuiltCatalogueIsFoundAndListed) {
  const std::vector<std::string> found = availableLanguages();
  ASSERT_GE(found.size(), 2u);
  EXPECT_EQ(found[0], "fi");
  EXPECT_NE(std::find(found.begin(), found.end(), "en"), found.end());
  Catalogue c;
  std::string error;
  ASSERT_TRUE(loadLanguage("en", c, error)) << error;
  EXPECT_EQ(c.lookup(cp437::fromUtf8("Seuraava viikko")), "Next week");
  EXPECT_EQ(c.lookup("answer", "e"), "n");
}

TEST(Languages, TheOptionBeatsTheEnvironmentAndFinnishIsTheDefault) {
  CommandLine withOption;
  withOption.language = "en";
  EXPECT_EQ(chosenLanguage(withOption, "fi"), "en");
  EXPECT_EQ(chosenLanguage(CommandLine{}, "en"), "en");
  EXPECT_EQ(chosenLanguage(CommandLine{}, ""), "fi");
  EXPECT_EQ(chosenLanguage(CommandLine{}, nullptr), "fi");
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
  EXPECT_TRUE(isLetterKey("h", TRC("recruitment key", "P")));
  EXPECT_FALSE(isLetterKey("p", TRC("recruitment key", "P")));
  useCatalogue(Catalogue{});
  EXPECT_TRUE(isLetterKey("p", TRC("recruitment key", "P")));
}

}  // namespace
