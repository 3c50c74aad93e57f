// The one way the program ends: every ending throws, main() catches.
#pragma once

#include <cstring>
#include <stdexcept>
#include <string>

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
