// Number rules shared by the screens and the save file: the two
// conversions to whole numbers, the printed form and the typed form.
#pragma once

#include <string>
#include <string_view>

enum class Precision { Single, Double };

// To the nearest whole number, ties to even, within the 32-bit signed range;
// a value outside it is an overflow failure.
double roundEven(double x);
// Towards minus infinity.
double floorOf(double x);
// A result stored in a single-precision field or working value.
inline float single(double x) { return static_cast<float>(x); }

// The sign position ("-" or a blank) followed by the digits: up to 7
// significant digits for Single (exponent letter E), 16 for Double (D).
std::string numberText(double value, Precision precision);

// The numeric value at the start of a typed text: blanks anywhere are
// skipped, E or D exponents, &H hexadecimal and &O octal. No digits gives 0.
// A number too large for a double is an overflow failure.
double parseNumber(std::string_view text);
