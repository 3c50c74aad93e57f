// A recording of a game: everything the game took from its host, one event
// a line, as plain text that a bug report can carry and a person can read
// and trim.
//
//   valtakoura-recording 2 2.0.0 fi "NOFOTO"  format, game version, language,
//                                             argument tail (no language: fi)
//   save "14,14,...\x0d\x0a..."               the save the game found at its
//                                             start; or: save none; or:
//                                             save unreadable "why"
//   key 1.250000 down                         a key and its time since start
//   timeout 3.008000                          a wait for a key that ran out
//   clock 43200.25                            a reading of the time of day
//   mono 3.0080123456789                      a reading of the steady clock
//   size 4.100000 80 24                       the display changed size
//
// Blank lines and lines starting with # are comments.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace recording {

// Format 1 had no save line: its replays read the save where they run.
inline constexpr int kFormat = 2;
inline constexpr std::string_view kMagic = "valtakoura-recording";

struct Event {
  enum class Kind { Key, Timeout, Clock, Mono, Size };
  Kind kind = Kind::Key;
  double time = 0;         // seconds since start (Key, Timeout, Mono, Size)
  std::string key;         // Key: as the game received it
  double clock = 0;        // Clock: seconds since midnight
  int columns = 0, rows = 0;  // Size
  int line = 0;            // where it stands in the file
};

// The save the recorded game found where it started.
struct StartSave {
  enum class Kind { None, Text, Unreadable };
  Kind kind = Kind::None;
  std::string text;  // Text: the file's bytes; Unreadable: the failure
};

struct Recording {
  std::string gameVersion;
  // Empty for a recording of format 1.
  std::optional<StartSave> save;
  // The texts and the letter keys of the screens depend on it.
  std::string language = "fi";
  std::string arguments;
  std::vector<Event> events;
};

// The lines as they are written, each with its line end.
std::string headerLine(std::string_view gameVersion, std::string_view language, std::string_view arguments);
std::string eventLine(const Event& event);
std::string saveLine(const StartSave& save);

// A key as a word of the recording ("down", "k", "ä", "0x1f") and back;
// nothing when the word names no key.
std::string keyWord(std::string_view key);
std::optional<std::string> keyFromWord(std::string_view word);

struct ParseError {
  int line = 0;
  std::string message;
};

struct Parsed {
  Recording recording;
  std::optional<ParseError> error;
};

// Reads a whole recording; the first fault found is reported with its line.
Parsed parse(std::string_view text);

}  // namespace recording

class SaveSlot;
class SaveInMemory;

namespace recording {

// What the slot holds now, as a recording keeps it; and a copy of that to
// replay with, so that a replay never touches the player's file.
StartSave startSaveOf(SaveSlot& slot);
SaveInMemory slotHolding(const StartSave& save);

}  // namespace recording
