// The save's store: where the one save is kept, and how it is written
// there whole or not at all.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/save_format.h"

struct GameState;
class RuntimeFailure;

inline constexpr std::string_view kSaveFileName = "save1.tlk";

// The directory the save is kept in: VALTAKOURA_SAVE_DIR when that is set
// and not empty; else, for an installed game, the player's data directory
// $XDG_DATA_HOME/valtakoura (~/.local/share/valtakoura), the same however
// the game is started; else (a game run from its build tree) ".".
std::string saveDirectoryFrom(const char* saveDir, const char* xdgDataHome, const char* home, bool installed);
// Where the save is: save1.tlk in that directory, from this process's
// environment and executable.
std::string saveFilePath();

// What becomes of the save a new one replaces.
enum class OldSave { Replaced, KeptAsBackup };

// Where the one save is kept: the player's file, or a copy that a replay
// keeps to itself.
class SaveSlot {
 public:
  virtual ~SaveSlot() = default;
  // Whether anything stands where the save is (a save, a damaged one).
  virtual bool occupied() = 0;
  // The save's text; a run-time failure when there is none or it cannot
  // be read.
  virtual std::string read() = 0;
  // Replaces the save with the text, whole or not at all.
  virtual void write(const std::string& text, OldSave old) = 0;
  // Whether the save there belongs to another game than the one in play
  // (a replay handed over its game): the next save keeps it as the backup.
  virtual bool holdsAnotherGame() { return false; }
};

// The player's save1.tlk. A save is written to a fresh file beside the old
// one and put in its place only when complete; the directory is made when
// it is missing. A failure leaves the old save as it was.
SaveSlot& playerSaveFile();

// Where the save's directory lives only in the program's memory (the
// browser's), what makes a save there last: called once the new save is in
// place, it throws a RuntimeFailure when it cannot keep it, and the save
// then fails with the old save and backup put back as they were. Empty:
// the file system keeps the save itself.
void keepSavesWith(std::function<void()> keep);

// For a fatal signal's handler (async-signal-safe): removes the temporary
// file of a save that was being written, which would otherwise stay.
void removeUnfinishedSave();

// A save held in memory: what the recorded game found (a text, nothing, or
// something it could not read, with that failure's text).
class SaveInMemory : public SaveSlot {
 public:
  static SaveInMemory none() { return SaveInMemory(); }
  static SaveInMemory holding(std::string text);
  static SaveInMemory unreadable(std::string failure);
  bool occupied() override { return text_.has_value() || !failure_.empty(); }
  std::string read() override;
  void write(const std::string& text, OldSave old) override;

 private:
  std::optional<std::string> text_;
  std::string failure_;
};

// The slot saveGame and loadSave use: the player's file unless another is
// set (nullptr sets the file back).
void useSaveSlot(SaveSlot* slot);
SaveSlot& saveSlot();

void saveGame(const GameState& state, OldSave old = OldSave::Replaced);
// Reads the save into the state; a missing or damaged save is a failure.
void loadSave(GameState& state);

// The system's reason for a failure in the game's language (systemReason),
// else the reason it was given, else the failure's own description.
std::string failureReason(const RuntimeFailure& failure);
