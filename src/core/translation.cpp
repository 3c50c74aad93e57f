#include "core/translation.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/data_dir.h"

std::string_view Catalogue::lookup(std::string_view text) const {
  const auto it = entries_.find(text);
  return it == entries_.end() ? text : std::string_view(it->second);
}

std::string_view Catalogue::lookup(std::string_view context, std::string_view text) const {
  if (entries_.empty()) return text;
  std::string key(context);
  key += '\x04';
  key += text;
  const auto it = entries_.find(key);
  return it == entries_.end() ? text : std::string_view(it->second);
}

// The game reads .mo files itself rather than through libintl: gettext()
// needs the player's locale to name the language and to exist on the
// machine, and the game must work the same under LANG=C and with the
// catalogue beside the executable.
bool parseMoFile(std::string_view bytes, Catalogue& catalogue, std::string& error) {
  const auto size = bytes.size();
  const auto byteAt = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
  bool bigEndian = false;
  const auto word = [&](std::size_t at, std::uint32_t& out) {
    if (at > size || size - at < 4) return false;
    out = bigEndian ? byteAt(at) << 24 | byteAt(at + 1) << 16 | byteAt(at + 2) << 8 | byteAt(at + 3)
                    : byteAt(at + 3) << 24 | byteAt(at + 2) << 16 | byteAt(at + 1) << 8 | byteAt(at);
    return true;
  };
  std::uint32_t magic = 0;
  if (!word(0, magic)) {
    error = "too short for a catalogue";
    return false;
  }
  if (magic != 0x950412de) {
    bigEndian = true;
    word(0, magic);
    if (magic != 0x950412de) {
      error = "not a compiled gettext catalogue";
      return false;
    }
  }
  std::uint32_t revision = 0, count = 0, originals = 0, translations = 0;
  if (!word(4, revision) || !word(8, count) || !word(12, originals) || !word(16, translations)) {
    error = "truncated header";
    return false;
  }
  if ((revision >> 16) != 0) {
    error = "unknown catalogue revision";
    return false;
  }
  // The string at table entry i: its length and offset, within the file.
  const auto stringAt = [&](std::uint32_t table, std::uint32_t i, std::string_view& out) {
    std::uint32_t length = 0, offset = 0;
    const std::uint64_t at = std::uint64_t(table) + std::uint64_t(i) * 8;
    if (at > size || !word(static_cast<std::size_t>(at), length) || !word(static_cast<std::size_t>(at) + 4, offset))
      return false;
    if (offset > size || size - offset < length) return false;
    out = bytes.substr(offset, length);
    return true;
  };
  Catalogue read;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string_view original, translation;
    if (!stringAt(originals, i, original) || !stringAt(translations, i, translation)) {
      error = "an entry lies outside the file";
      return false;
    }
    if (original.empty()) {
      // The header: the texts must be UTF-8, which is all the game converts.
      if (translation.find("charset=") != std::string_view::npos &&
          translation.find("charset=UTF-8") == std::string_view::npos) {
        error = "the catalogue is not in UTF-8";
        return false;
      }
      continue;
    }
    // Plural forms are not used: the first form stands for the text.
    original = original.substr(0, original.find('\0'));
    translation = translation.substr(0, translation.find('\0'));
    if (translation.empty()) continue;
    read.add(cp437::fromUtf8(original), cp437::fromUtf8(translation));
  }
  catalogue = std::move(read);
  return true;
}

bool validLanguageCode(std::string_view code) {
  if (code.empty() || code.size() > 16) return false;
  return std::all_of(code.begin(), code.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

std::vector<std::string> catalogueDirectories() {
  // Not the current directory: --help would list whatever .mo lies there.
  return dataDirectories();
}

std::vector<std::string> availableLanguages() {
  namespace fs = std::filesystem;
  std::vector<std::string> found;
  for (const std::string& dir : catalogueDirectories()) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path& p = it->path();
      const std::string code = p.stem().string();
      if (p.extension() == ".mo" && validLanguageCode(code) && code != "fi") found.push_back(code);
    }
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  found.insert(found.begin(), "fi");
  return found;
}

bool loadLanguage(std::string_view code, Catalogue& catalogue, std::string& error) {
  namespace fs = std::filesystem;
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
    const fs::path path = fs::path(dir) / file;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) continue;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
      error = "cannot read " + path.string();
      return false;
    }
    if (!parseMoFile(bytes, catalogue, error)) {
      error = path.string() + ": " + error;
      return false;
    }
    return true;
  }
  error = "no catalogue for the language " + std::string(code);
  return false;
}

namespace {

Catalogue& activeCatalogue() {
  static Catalogue catalogue;
  return catalogue;
}

bool sameLetter(std::string_view typed, std::string_view letter, bool capitalToo) {
  if (typed == letter) return true;
  if (!capitalToo || typed.size() != 1 || letter.size() != 1) return false;
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  return upper(typed[0]) == upper(letter[0]);
}

}  // namespace

void useCatalogue(Catalogue catalogue) { activeCatalogue() = std::move(catalogue); }
const Catalogue& currentCatalogue() { return activeCatalogue(); }

bool isYes(std::string_view answer, Capital capital) {
  // TRANSLATORS: the letter that answers yes to a "(k/e)" question.
  return sameLetter(answer, TRC("answer", "k"), capital == Capital::Accepted);
}

bool isNo(std::string_view answer, Capital capital) {
  // TRANSLATORS: the letter that answers no to a "(k/e)" question.
  return sameLetter(answer, TRC("answer", "e"), capital == Capital::Accepted);
}

bool isLetterKey(std::string_view pressed, std::string_view capital) { return sameLetter(pressed, capital, true); }
