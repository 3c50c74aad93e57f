// Decimal text of doubles, character for character what <charconv> writes
// and reads. The game has its own because the web build's C++ library has
// no floating-point to_chars/from_chars, and the printed numbers, the save
// and the recordings must not differ by a digit between builds: every
// build uses these, so the native tests check the code the browser runs.
#pragma once

#include <charconv>
#include <string>

// As std::to_chars with chars_format::scientific and this precision.
std::string scientificText(double value, int precision);
// As std::to_chars with chars_format::fixed and this precision.
std::string fixedText(double value, int precision);
// As std::to_chars with no format: the shortest text that reads back as the
// same double, fixed or scientific, whichever is shorter.
std::string shortestText(double value);

// As std::from_chars for a double in the general format: an optional minus,
// decimal digits with an optional point and exponent, inf, infinity, nan.
// On an error the value is left as it was.
std::from_chars_result decimalFromChars(const char* first, const char* last, double& value);
