/*
 * Turns the game state into a text save file and back. A single layout lists the fields in file
 * order, and both the writer and the reader walk it, so the two cannot drift apart. Saving builds
 * the whole text, writes it to a side file and renames that over the old save. Loading reads the
 * whole file, splits it into items, then checks and stores them one by one before the game screen
 * starts. Problems are reported by throwing through fail.
 */
#include "shell/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <variant>
#include <vector>

#include "shell/failure.h"
#include "shell/game.h"
#include "shell/numbers.h"
#include "week/game_screen.h"

namespace {

// One item of the file: a field of the state, or a reserved item that is
// written as a constant and dropped on reading.
struct ReservedText {};
// Holds a place in the file, so the items after it keep their positions.
struct ReservedNumber {};
using Item = std::variant<float*, double*, std::string*, ReservedText, ReservedNumber>;
using Line = std::vector<Item>;

// The order here is the file format: moving, adding or removing an item makes existing saves read
// wrongly or fail. The lines hold 30, 30 and 10 items. The pointers refer into the given state,
// which must outlive the result.
std::vector<Line> layout(GameState& s) {
  Line line1, line2, line3;
  for (int i = 1; i <= 15; ++i) line1.push_back(&s.countryStatus[i]);
  for (int i = 1; i <= 15; ++i) line1.push_back(&s.countryArmy[i]);

  for (int i = 1; i <= 5; ++i) line2.push_back(&s.budgetShare[i]);
  line2.push_back(&s.population);
  line2.push_back(&s.buildingLevel);
  for (int i = 1; i <= 5; ++i) line2.push_back(&s.supportLevel[i]);
  line2.insert(line2.end(), {&s.balance, &s.weaponsAccount});
  line2.insert(line2.end(), {&s.bigCompanies, &s.taxRate, &s.customsFee, &s.attackReadyPct, &s.defenceReadyPct,
                             &s.mpCount});
  line2.push_back(ReservedText{});
  line2.insert(line2.end(), {&s.buildingProposal, &s.fitnessCampBooked});
  line2.insert(line2.end(), {&s.weekWeaponsShare, &s.soldiers});
  line2.insert(line2.end(), {&s.biggestCompany, &s.secondCompany});
  line2.push_back(&s.soldierFitnessPct);
  line2.push_back(&s.propagandaMoney);
  line2.push_back(ReservedNumber{});

  line3.insert(line3.end(), {&s.trainingWeek, &s.trainees, &s.satisfactionPct, &s.sequelNumber, &s.lastNewsItem,
                             &s.attackReadySoldiers, &s.defenceReadySoldiers, &s.warCount, &s.childAllowance});
  line3.push_back(ReservedNumber{});
  return {line1, line2, line3};
}

std::string numberItem(double value, Precision precision) {
  std::string text = numberText(value, precision);
  // Drops one leading blank, so " 20" is written as 20; a minus sign stays.
  if (text[0] == ' ') text.erase(0, 1);
  return text;
}

// Appends one item to the shared output, in a form set by the field's type. Text is quoted without
// any escaping, so it must not contain a quote mark itself.
struct ItemWriter {
  std::string& out;
  void operator()(float* v) { out += numberItem(*v, Precision::Single); }
  void operator()(double* v) { out += numberItem(*v, Precision::Double); }
  void operator()(std::string* v) { out += '"' + *v + '"'; }
  void operator()(ReservedText) { out += "\"\""; }
  void operator()(ReservedNumber) { out += '0'; }
};

// Splits the file into its items: commas and line ends separate them, a
// quoted item may hold commas.
struct RawItem {
  std::string text;
  bool quoted = false;
};

// For example, 1,"a,b" followed by a line end and 2 gives three items: 1, then a,b marked as
// quoted, then 2. Line ends count merely as separators, so the reader does not depend on where
// lines break.
std::vector<RawItem> splitItems(std::string_view text) {
  std::vector<RawItem> items;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size()) break;
    RawItem item;
    if (text[i] == '"') {
      const std::size_t close = text.find('"', i + 1);
      if (close == std::string_view::npos) fail("Bad file format");
      item.text = text.substr(i + 1, close - i - 1);
      item.quoted = true;
      i = close + 1;
      while (i < text.size() && text[i] == ' ') ++i;
      // After a closing quote, blanks may follow, then a comma, a line end or the end of the text.
      if (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') fail("Bad file format");
    } else {
      const std::size_t end = text.find_first_of(",\r\n", i);
      item.text = text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
      i = end == std::string_view::npos ? text.size() : end;
      // Two commas in a row do give an empty item, which a number field later refuses. A comma at
      // the end of a line adds none.
      if (item.text.empty() && i < text.size() && (text[i] == '\r' || text[i] == '\n')) {
        // An empty line between items is not an item.
        ++i;
        continue;
      }
    }
    items.push_back(std::move(item));
    if (i < text.size() && text[i] == ',') {
      ++i;
    } else {
      while (i < text.size() && (text[i] == '\r' || text[i] == '\n')) ++i;
    }
  }
  return items;
}

// A number item must be a number and nothing else.
double strictNumber(const RawItem& item) {
  if (item.quoted) fail("Type mismatch");
  std::string_view t = item.text;
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  // Set by a digit on either side of the point, so 5. and .5 pass while a lone point fails.
  bool digits = false;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, digits = true;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, digits = true;
  }
  // strchr also matches a zero byte, its own terminator. readSaveFileText turns such text away
  // beforehand, so none can pass for an exponent letter here.
  if (digits && i < t.size() && std::strchr("EeDd", t[i])) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    bool exponentDigits = false;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, exponentDigits = true;
    // An exponent letter needs digits after it: 1E+05 passes and 1E is refused.
    if (!exponentDigits) digits = false;
  }
  if (!digits || i != t.size()) fail("Type mismatch");
  return parseNumber(t);
}

// Stores one item in the field it belongs to, after checking that quoting and field type agree.
// Reserved items are used up without a look at their content.
struct ItemReader {
  const RawItem& raw;
  void operator()(float* v) {
    const double value = strictNumber(raw);
    // Checked before narrowing: 1E39 is a valid double but beyond the float range, which ends near
    // 3.4E38.
    if (std::fabs(value) > FLT_MAX) fail("Overflow");
    *v = static_cast<float>(value);
  }
  void operator()(double* v) { *v = strictNumber(raw); }
  void operator()(std::string* v) {
    if (!raw.quoted) fail("Type mismatch");
    *v = raw.text;
  }
  void operator()(ReservedText) {}
  void operator()(ReservedNumber) {}
};

constexpr std::size_t kLargestSave = 64 * 1024;

// Since fail throws, the descriptor is closed before each failure once the file is open.
std::string readWholeFile(const char* name) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("File not found");
  struct stat st {};
  // Asks about the opened descriptor rather than the name, and refuses directories and devices.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    fail("Bad file name");
  }
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // A signal interrupted the read before any data came, so it is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      fail("Device I/O error");
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    // Tested after each block, so an oversized file is given up at most 4096 bytes past the limit.
    // Exactly 65536 bytes still pass.
    if (text.size() > kLargestSave) {
      ::close(fd);
      fail("Bad file format");
    }
  }
  ::close(fd);
  return text;
}

}  // namespace

std::string saveFileText(const GameState& state) {
  std::string out;
  // layout() only takes addresses; nothing is written through them here.
  for (const Line& line : layout(const_cast<GameState&>(state))) {
    for (std::size_t k = 0; k < line.size(); ++k) {
      if (k > 0) out += ',';
      std::visit(ItemWriter{out}, line[k]);
    }
    out += "\r\n";
  }
  return out;
}

void readSaveFileText(GameState& state, std::string_view text) {
  if (text.find('\0') != std::string_view::npos) fail("Bad file format");
  // Splitting finishes before any field is stored, so a quoting error leaves the state untouched.
  // A wrong type or a missing item shows up later, when earlier fields have already changed.
  const std::vector<RawItem> items = splitItems(text);
  std::size_t next = 0;
  for (const Line& line : layout(state)) {
    for (const Item& item : line) {
      if (next >= items.size()) fail("Input past end of file");
      std::visit(ItemReader{items[next++]}, item);
    }
  }
}

void saveGame(const GameState& state) {
  // Built in full before any file is opened.
  const std::string text = saveFileText(state);
  const std::string name(kSaveFileName);
  const std::string fresh = name + ".new";
  // Truncating clears whatever an interrupted save may have left under this name.
  const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) fail("Path/File access error");
  std::size_t written = 0;
  // A write may take part of the data: if 500 of 700 bytes go out, the next call starts at byte
  // 500. A result of zero counts as failure, which keeps the loop from running forever.
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      ::unlink(fresh.c_str());
      fail("Disk full");
    }
    written += static_cast<std::size_t>(n);
  }
  // The data must be on disk before the rename, or a crash could leave an incomplete file under
  // the real name. Some write errors are not reported until fsync or close.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    ::unlink(fresh.c_str());
    fail("Disk full");
  }
  // On POSIX systems this replaces the old save in one step, so the name refers to either the old
  // file or the new one.
  if (::rename(fresh.c_str(), name.c_str()) != 0) {
    ::unlink(fresh.c_str());
    fail("Path/File access error");
  }
}

void loadGame(Game& game) {
  // A missing or unreadable file fails here, before the state changes.
  const std::string text = readWholeFile(std::string(kSaveFileName).c_str());
  readSaveFileText(game.state, text);
  gameScreen(game);
}
