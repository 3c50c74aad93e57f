// The one way the program ends: every ending throws, main() catches.
#pragma once

#include <stdexcept>
#include <string>

// Thrown by the leaving screen (and by a second failure inside the error
// trap) to end the program with this exit status.
struct ProgramEnd {
  int status = 0;
};

// A run-time failure: a missing file, an overflow, a value out of range.
// It leaves whatever was running and goes to the error trap.
class RuntimeFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] inline void fail(const std::string& description) { throw RuntimeFailure(description); }
