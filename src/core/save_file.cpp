#include "core/save_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <variant>
#include <vector>

#include "core/cp437.h"
#include "core/data_dir.h"
#include "core/failure.h"
#include "core/game_state.h"
#include "core/numbers.h"
#include "core/regular_file.h"
#include "core/system_reason.h"
#include "core/translation.h"

namespace {

// What a stored item may hold: the values the game itself can produce. A
// save outside them is refused at load, before the game can trip over it
// weeks later. Money and counts get room far beyond any game played, yet
// small enough that a week's arithmetic on them (rounding to a 32-bit whole
// number, the panel's millions) cannot overflow.
struct Range {
  enum Kind { Span, Whole, Status, Flag, Name };
  Kind kind;
  double low = 0;
  double high = 0;
};

constexpr double kMoney = 1e15;            // euros on an account or in a week's share
constexpr double kBalance = 2.147483e13;   // the panel's balance in hundredths of millions is a 32-bit whole number
constexpr double kCount = 1e15;            // soldiers, armies, companies, a count of news
constexpr double kPeople = 21474836470;    // a week's births, up to people / 10, are rounded to a 32-bit whole number
constexpr double kSatisfaction = 1e9;      // its week's migration is rounded to a 32-bit whole number
constexpr int kLongestName = 40;           // the company names of the game are at most 23 characters

constexpr Range span(double low, double high) { return {Range::Span, low, high}; }
constexpr Range whole(double low, double high) { return {Range::Whole, low, high}; }
constexpr Range kStatus{Range::Status};  // 14 neutral, 4 at war, 7 conquered: what the war screen knows
constexpr Range kFlag{Range::Flag};      // "on" or nothing
constexpr Range kName{Range::Name};      // a company's name

// One item of the file: a field of the state, or a reserved item that is
// written as a constant and dropped on reading.
struct ReservedText {};
struct ReservedNumber {};
using Field = std::variant<float*, double*, std::string*, ReservedText, ReservedNumber>;
struct Item {
  Field field;
  Range range{Range::Span};
};
using Line = std::vector<Item>;

// The three lines, item by item, with the range of every field.
std::vector<Line> layout(GameState& s) {
  Line line1, line2, line3;
  for (int i = 1; i <= 15; ++i) line1.push_back({&s.countryStatus[i], kStatus});
  for (int i = 1; i <= 15; ++i) line1.push_back({&s.countryArmy[i], span(-kCount, kCount)});

  for (int i = 1; i <= 5; ++i) line2.push_back({&s.budgetShare[i], whole(0, 100)});
  line2.push_back({&s.population, span(-kPeople, kPeople)});
  // 20 is the largest the building is enlarged to; news of a gift on top of
  // an enlargement under way makes it 21.
  line2.push_back({&s.buildingLevel, whole(1, 21)});
  for (int i = 1; i <= 5; ++i) line2.push_back({&s.supportLevel[i], whole(1, 30)});
  line2.push_back({&s.balance, span(-kBalance, kBalance)});
  line2.push_back({&s.weaponsAccount, span(-kMoney, kMoney)});
  line2.push_back({&s.bigCompanies, span(-kCount, kCount)});
  line2.push_back({&s.taxRate, whole(0, 100)});
  line2.push_back({&s.customsFee, whole(0, 100)});
  line2.push_back({&s.attackReadyPct, whole(0, 100)});
  line2.push_back({&s.defenceReadyPct, whole(0, 100)});
  line2.push_back({&s.mpCount, whole(0, 210)});  // ten seats a building level
  line2.push_back({ReservedText{}});
  line2.push_back({&s.buildingProposal, kFlag});
  line2.push_back({&s.fitnessCampBooked, kFlag});
  line2.push_back({&s.weekWeaponsShare, span(-kMoney, kMoney)});
  line2.push_back({&s.soldiers, span(-kCount, kCount)});
  line2.push_back({&s.biggestCompany, kName});
  line2.push_back({&s.secondCompany, kName});
  line2.push_back({&s.soldierFitnessPct, span(0, 100)});
  line2.push_back({&s.propagandaMoney, span(-kMoney, kMoney)});
  line2.push_back({ReservedNumber{}});

  line3.push_back({&s.trainingWeek, whole(0, 5)});
  line3.push_back({&s.trainees, span(0, kCount)});
  line3.push_back({&s.satisfactionPct, span(-kSatisfaction, kSatisfaction)});
  line3.push_back({&s.sequelNumber, span(-kCount, kCount)});
  line3.push_back({&s.lastNewsItem, whole(1, 85)});
  line3.push_back({&s.attackReadySoldiers, span(-kCount, kCount)});
  line3.push_back({&s.defenceReadySoldiers, span(-kCount, kCount)});
  line3.push_back({&s.warCount, whole(0, 15)});
  line3.push_back({&s.childAllowance, whole(0, 100)});
  line3.push_back({ReservedNumber{}});
  return {line1, line2, line3};
}

// Refuses a value outside its range before it is stored.
void checkNumber(double v, const Range& r) {
  switch (r.kind) {
    case Range::Status:
      if (v == CountryStatus::Neutral || v == CountryStatus::AtWar || v == CountryStatus::Conquered) return;
      break;
    case Range::Whole:
      if (v >= r.low && v <= r.high && v == std::floor(v)) return;
      break;
    case Range::Span:
      if (v >= r.low && v <= r.high) return;
      break;
    default:
      break;
  }
  fail("Illegal function call", "a saved value out of range");
}

void checkText(const std::string& v, const Range& r) {
  if (r.kind == Range::Flag && (v.empty() || v == "on")) return;
  if (r.kind == Range::Name && v.size() <= kLongestName &&
      std::none_of(v.begin(), v.end(), [](char c) { return static_cast<unsigned char>(c) < 32; }))
    return;
  fail("Illegal function call", "a saved text out of range");
}

std::string numberItem(double value, Precision precision) {
  std::string text = numberText(value, precision);
  if (text[0] == ' ') text.erase(0, 1);
  return text;
}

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
      if (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') fail("Bad file format");
    } else {
      const std::size_t end = text.find_first_of(",\r\n", i);
      item.text = text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
      i = end == std::string_view::npos ? text.size() : end;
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
  bool digits = false;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, digits = true;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, digits = true;
  }
  if (digits && i < t.size() && std::strchr("EeDd", t[i])) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    bool exponentDigits = false;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, exponentDigits = true;
    if (!exponentDigits) digits = false;
  }
  if (!digits || i != t.size()) fail("Type mismatch");
  return parseNumber(t);
}

struct ItemReader {
  const RawItem& raw;
  const Range& range;
  void operator()(float* v) {
    const double value = strictNumber(raw);
    if (std::fabs(value) > FLT_MAX) fail("Overflow");
    // The range holds for what the field keeps, after the rounding.
    const float stored = static_cast<float>(value);
    checkNumber(stored, range);
    *v = stored;
  }
  void operator()(double* v) {
    const double value = strictNumber(raw);
    checkNumber(value, range);
    *v = value;
  }
  void operator()(std::string* v) {
    if (!raw.quoted) fail("Type mismatch");
    checkText(raw.text, range);
    *v = raw.text;
  }
  void operator()(ReservedText) {}
  void operator()(ReservedNumber) {}
};

constexpr std::size_t kLargestSave = 64 * 1024;

// Lets a write past the file size limit fail with EFBIG, as a full disk
// does, instead of killing the program with SIGXFSZ.
struct FileSizeSignalIgnored {
  struct sigaction old {};
  FileSizeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &old);
  }
  ~FileSizeSignalIgnored() { ::sigaction(SIGXFSZ, &old, nullptr); }
};

// The temporary files a save writes first are called save1.tlk.XXXXXX.
constexpr std::string_view kTemporarySuffix = ".XXXXXX";

bool isTemporaryName(std::string_view name) {
  const std::string prefix = std::string(kSaveFileName) + ".";
  if (name.size() != prefix.size() + kTemporarySuffix.size() - 1 || name.substr(0, prefix.size()) != prefix)
    return false;
  for (const char c : name.substr(prefix.size()))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// A save being written holds a lock on its temporary file until the file
// has its real name, so a leftover nobody holds is provably stale: its
// writer was killed. An empty one may belong to a writer between making
// the file and locking it, so it is left until it is old.
bool provablyStale(int dfd, const char* name, const struct stat& st) {
  if (st.st_size == 0 && std::time(nullptr) - st.st_mtime < 60) return false;
  Descriptor file{::openat(dfd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (file.fd < 0 || ::flock(file.fd, LOCK_EX | LOCK_NB) != 0) return false;
  // Still the file the name held when it was looked at, not one that took
  // its name since.
  struct stat now {};
  return ::fstat(file.fd, &now) == 0 && now.st_ino == st.st_ino && now.st_dev == st.st_dev;
}

// Removes what a save killed half way left behind: only our own regular
// files of the temporary name that no game is writing, never what a name
// merely points to.
void removeLeftovers(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  const int dfd = ::dirfd(d);
  while (const dirent* e = ::readdir(d)) {
    if (!isTemporaryName(e->d_name)) continue;
    struct stat st {};
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && provablyStale(dfd, e->d_name, st))
      ::unlinkat(dfd, e->d_name, 0);
  }
  ::closedir(d);
}

std::string saveDirectory() {
  return saveDirectoryFrom(std::getenv("VALTAKOURA_SAVE_DIR"), std::getenv("XDG_DATA_HOME"), std::getenv("HOME"),
                           isInstalledGame());
}

// The save in `dir`, by its bare name in the current directory.
std::string savePathIn(const std::string& dir) {
  if (dir == ".") return std::string(kSaveFileName);
  return (std::filesystem::path(dir) / kSaveFileName).string();
}

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

std::string saveFileText(const GameState& state) {
  std::string out;
  // layout() only takes addresses; nothing is written through them here.
  for (const Line& line : layout(const_cast<GameState&>(state))) {
    for (std::size_t k = 0; k < line.size(); ++k) {
      if (k > 0) out += ',';
      std::visit(ItemWriter{out}, line[k].field);
    }
    out += "\r\n";
  }
  return out;
}

std::string saveFileLines(const GameState& state) {
  const std::string save = saveFileText(state);
  std::string out;
  std::size_t at = 0;
  for (std::size_t end; (end = save.find("\r\n", at)) != std::string::npos; at = end + 2)
    out += cp437::toUtf8(save.substr(at, end - at)) + "\n";
  return out;
}

void readSaveFileText(GameState& state, std::string_view text) {
  if (text.find('\0') != std::string_view::npos) fail("Bad file format");
  const std::vector<RawItem> items = splitItems(text);
  std::size_t next = 0;
  for (const Line& line : layout(state)) {
    for (const Item& item : line) {
      if (next >= items.size()) fail("Input past end of file");
      std::visit(ItemReader{items[next++], item.range}, item.field);
    }
  }
}

std::string saveDirectoryFrom(const char* saveDir, const char* xdgDataHome, const char* home, bool installed) {
  if (saveDir != nullptr && *saveDir != '\0') return saveDir;
  if (!installed) return ".";
  // A relative XDG_DATA_HOME is to be ignored, as the convention says.
  if (xdgDataHome != nullptr && xdgDataHome[0] == '/') return (std::filesystem::path(xdgDataHome) / "valtakoura").string();
  if (home != nullptr && *home != '\0') return (std::filesystem::path(home) / ".local/share/valtakoura").string();
  return ".";
}

std::string saveFilePath() { return savePathIn(saveDirectory()); }

namespace {

bool isRegularFile(const std::string& name) {
  struct stat st {};
  return ::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Puts the complete fresh file in the save's place; the save that was
// there, when asked, becomes the backup first (an older backup goes). The
// backup is a second name of the old file, so that the save's own name
// never stands empty; where the file system has no hard links the old
// save is moved instead, and moved back should the new one fail to follow.
void putInPlace(const std::string& fresh, const std::string& name, OldSave old) {
  const std::string backup = name + ".bak";
  bool moved = false;
  if (old == OldSave::KeptAsBackup && isRegularFile(name)) {
    if (::unlink(backup.c_str()) != 0 && errno != ENOENT) failFromSystem("Path/File access error", errno);
    if (::link(name.c_str(), backup.c_str()) != 0) {
      if (::rename(name.c_str(), backup.c_str()) != 0) failFromSystem("Path/File access error", errno);
      moved = true;
    }
  }
  if (::rename(fresh.c_str(), name.c_str()) != 0) {
    const int error = errno;
    if (moved) ::rename(backup.c_str(), name.c_str());
    failFromSystem("Path/File access error", error);
  }
}

std::function<void()> saveKeeper;

class PlayerSaveFile : public SaveSlot {
 public:
  bool occupied() override { return isRegularFile(saveFilePath()); }
  std::string read() override { return readRegularFile(saveFilePath(), kLargestSave); }
  void write(const std::string& text, OldSave old) override;

 private:
  static void writeInPlace(const std::string& text, OldSave old, const std::string& dir);
};

// A file's bytes, or nothing where there is no regular file.
std::optional<std::string> contentsOf(const std::string& name) {
  if (!isRegularFile(name)) return std::nullopt;
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Only for a directory in memory, where nothing can interrupt it half way.
void putBack(const std::string& name, const std::optional<std::string>& contents) {
  if (!contents) {
    ::unlink(name.c_str());
    return;
  }
  std::ofstream(name, std::ios::binary | std::ios::trunc) << *contents;
}

void PlayerSaveFile::write(const std::string& text, OldSave old) {
  const std::string dir = saveDirectory();
  if (!saveKeeper) {
    writeInPlace(text, old, dir);
    return;
  }
  const std::string name = savePathIn(dir);
  const std::string backup = name + ".bak";
  const std::optional<std::string> oldSave = contentsOf(name);
  const std::optional<std::string> oldBackup = old == OldSave::KeptAsBackup ? contentsOf(backup) : std::nullopt;
  writeInPlace(text, old, dir);
  try {
    saveKeeper();
  } catch (const RuntimeFailure&) {
    putBack(name, oldSave);
    if (old == OldSave::KeptAsBackup) putBack(backup, oldBackup);
    throw;
  }
}

void PlayerSaveFile::writeInPlace(const std::string& text, OldSave old, const std::string& dir) {
  if (dir != ".") {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) throw RuntimeFailure("Path/File access error", ec.message(), ec.value());
  }
  removeLeftovers(dir);

  // A fresh file of a name nobody could have planted: a link or a file
  // standing ready under a fixed name would be written through.
  const std::string name = savePathIn(dir);
  std::string fresh = name + std::string(kTemporarySuffix);
  const FileSizeSignalIgnored sizeLimitFails;
  Descriptor file{::mkostemp(fresh.data(), O_CLOEXEC)};
  if (file.fd < 0) failFromSystem("Path/File access error", errno);
  const auto giveUp = [&](const char* description, int error) {
    ::unlink(fresh.c_str());
    failFromSystem(description, error);
  };
  // Held until the file has its real name: another game saving here leaves
  // it alone. The descriptor is closed only after the rename for that.
  if (::flock(file.fd, LOCK_EX) != 0) giveUp("Path/File access error", errno);
  // mkstemp makes it private; a save is as readable as any file of the player's.
  if (::fchmod(file.fd, 0666 & ~currentUmask()) != 0) giveUp("Path/File access error", errno);
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(file.fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) giveUp("Disk full", errno);
    if (n == 0) giveUp("Disk full", ENOSPC);
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(file.fd) != 0) giveUp("Disk full", errno);
  try {
    putInPlace(fresh, name, old);
  } catch (const RuntimeFailure&) {
    ::unlink(fresh.c_str());
    throw;
  }
  // Its data is on disk already (fsync); only the lock goes with it.
  const int fd = file.fd;
  file.fd = -1;
  ::close(fd);
  // The rename itself is on disk only once the directory is.
  Descriptor directory{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (directory.fd >= 0) ::fsync(directory.fd);
}

SaveSlot* chosenSlot = nullptr;

}  // namespace

SaveSlot& playerSaveFile() {
  static PlayerSaveFile file;
  return file;
}

void keepSavesWith(std::function<void()> keep) { saveKeeper = std::move(keep); }

SaveInMemory SaveInMemory::holding(std::string text) {
  SaveInMemory slot;
  slot.text_ = std::move(text);
  return slot;
}

SaveInMemory SaveInMemory::unreadable(std::string failure) {
  SaveInMemory slot;
  slot.failure_ = std::move(failure);
  return slot;
}

std::string SaveInMemory::read() {
  if (text_) return *text_;
  // As the file reader says it: the trap's lines are the same either way.
  if (failure_.empty()) throw RuntimeFailure("File not found", "", ENOENT);
  fail(failure_);
}

void SaveInMemory::write(const std::string& text, OldSave) {
  text_ = text;
  failure_.clear();
}

void useSaveSlot(SaveSlot* slot) { chosenSlot = slot; }
SaveSlot& saveSlot() { return chosenSlot != nullptr ? *chosenSlot : playerSaveFile(); }

void saveGame(const GameState& state, OldSave old) { saveSlot().write(saveFileText(state), old); }

void loadSave(GameState& state) {
  const std::string text = saveSlot().read();
  readSaveFileText(state, text);
}

std::string failureReason(const RuntimeFailure& failure) {
  if (failure.systemError() != 0) return systemReason(failure.systemError());
  // The system speaks UTF-8 where its messages are translated.
  if (!failure.reason().empty()) return cp437::fromUtf8(failure.reason());
  return failure.description();
}
