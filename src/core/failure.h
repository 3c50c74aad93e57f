// The one way the program ends: every ending throws, main() catches.
#pragma once

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

// Thrown by the leaving screen (and by a second failure inside the error
// trap) to end the program with this exit status.
struct ProgramEnd {
  int status = 0;
};

// A run-time failure: a missing file, an overflow, a value out of range.
// It leaves whatever was running and goes to the error trap. Its text is
// the failure's name, followed by the system's reason in parentheses when
// the system gave one.
class RuntimeFailure : public std::runtime_error {
 public:
  explicit RuntimeFailure(const std::string& description, const std::string& reason = "", int systemError = 0)
      : std::runtime_error(reason.empty() ? description : description + " (" + reason + ")"),
        description_(description),
        reason_(reason),
        systemError_(systemError) {}
  const std::string& description() const { return description_; }
  const std::string& reason() const { return reason_; }
  // The errno behind it; 0 when the system gave none.
  int systemError() const { return systemError_; }

 private:
  std::string description_;
  std::string reason_;
  int systemError_;
};

[[noreturn]] inline void fail(const std::string& description, const std::string& reason = "") {
  throw RuntimeFailure(description, reason);
}
// A failure that a system call reported through errno.
[[noreturn]] inline void failFromSystem(const std::string& description, int error) {
  throw RuntimeFailure(description, std::strerror(error), error);
}

// A text for a message to the terminal, with every control character
// (C0, DEL, C1 as UTF-8 writes it, and any byte that is no part of a UTF-8
// character) written as an escape: a value from the environment or the
// command line is shown, never obeyed.
inline std::string printable(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t length = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    bool whole = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; whole && k < length; ++k) whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    const bool control = c < 0x20 || c == 0x7F || (c == 0xC2 && whole && static_cast<unsigned char>(text[i + 1]) < 0xA0);
    if (whole && !control) {
      out.append(text.substr(i, length));
      i += length - 1;
    } else if (c == 0x1B) {
      out += "\\e";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}
