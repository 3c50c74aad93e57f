// A recording of a game: everything the game took from its host, one event
// a line, as plain text that a bug report can carry and a person can read
// and trim.
//
//   valtakoura-recording 1 2.0.0 fi "NOFOTO"  format, game version, language,
//                                             argument tail (no language: fi)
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

inline constexpr int kFormat = 1;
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

struct Recording {
  std::string gameVersion;
  // The texts and the letter keys of the screens depend on it.
  std::string language = "fi";
  std::string arguments;
  std::vector<Event> events;
};

// The lines as they are written, each with its line end.
std::string headerLine(std::string_view gameVersion, std::string_view language, std::string_view arguments);
std::string eventLine(const Event& event);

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
