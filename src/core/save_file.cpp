#include "core/save_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>

#include "core/cp437.h"
#include "core/data_dir.h"
#include "core/failure.h"
#include "core/paths.h"
#include "core/regular_file.h"
#include "core/system_reason.h"
#include "core/translation.h"

namespace {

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

// The temporary file of the save being written, for a fatal signal's
// handler to remove: a fixed buffer and a flag, as a handler may neither
// allocate nor lock. A name too long for it is left to the next save's
// tidying.
char unfinishedPath[4096];
volatile std::sig_atomic_t unfinished = 0;

struct UnfinishedSave {
  explicit UnfinishedSave(const std::string& path) {
    if (path.size() >= sizeof unfinishedPath) return;
    std::memcpy(unfinishedPath, path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    unfinished = 1;
  }
  ~UnfinishedSave() { finished(); }
  UnfinishedSave(const UnfinishedSave&) = delete;
  UnfinishedSave& operator=(const UnfinishedSave&) = delete;
  void finished() { unfinished = 0; }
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
  return paths::join(dir, kSaveFileName);
}

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

std::string saveDirectoryFrom(const char* saveDir, const char* xdgDataHome, const char* home, bool installed) {
  if (saveDir != nullptr && *saveDir != '\0') return saveDir;
  if (!installed) return ".";
  // A relative XDG_DATA_HOME is to be ignored, as the convention says.
  if (xdgDataHome != nullptr && xdgDataHome[0] == '/') return paths::join(xdgDataHome, "valtakoura");
  if (home != nullptr && *home != '\0') return paths::join(home, ".local/share/valtakoura");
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
  return readRegularFile(name, std::numeric_limits<std::size_t>::max());
}

// Only for a directory in memory, where nothing can interrupt it half way.
void putBack(const std::string& name, const std::optional<std::string>& contents) {
  if (!contents) {
    ::unlink(name.c_str());
    return;
  }
  if (std::FILE* f = std::fopen(name.c_str(), "wb")) {
    std::fwrite(contents->data(), 1, contents->size(), f);
    std::fclose(f);
  }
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
    if (const int error = paths::makeDirectories(dir)) failFromSystem("Path/File access error", error);
  }
  removeLeftovers(dir);

  // A fresh file of a name nobody could have planted: a link or a file
  // standing ready under a fixed name would be written through.
  const std::string name = savePathIn(dir);
  std::string fresh = name + std::string(kTemporarySuffix);
  const FileSizeSignalIgnored sizeLimitFails;
  Descriptor file{::mkostemp(fresh.data(), O_CLOEXEC)};
  if (file.fd < 0) failFromSystem("Path/File access error", errno);
  UnfinishedSave unfinishedFile(fresh);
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
  unfinishedFile.finished();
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

void removeUnfinishedSave() {
  if (!unfinished) return;
  unfinished = 0;
  ::unlink(unfinishedPath);
}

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
