/*
 * Fixes, by tables of examples, how numbers are printed, rounded and read back from typed text.
 * Printing keeps a place for the sign and changes to an exponent when the digits run out, while
 * reading takes what it can from the start of a text and gives 0 when there is nothing. Values
 * that roundEven or parseNumber cannot hold end in a RuntimeFailure.
 */
#include "core/numbers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/failure.h"

namespace {

struct NumberCase {
  double value;
  // Decides both the digits kept and the exponent letter: a third shows 7 digits as Single and 16
  // as Double, and large values get E or D.
  Precision precision;
  const char* text;
};

TEST(NumberText, PrintsTheSignPositionAndDigits) {
  const NumberCase cases[] = {
      {0, Precision::Single, " 0"},
      {-0.0, Precision::Single, " 0"},
      {14, Precision::Single, " 14"},
      {-5, Precision::Single, "-5"},
      {-2.5, Precision::Single, "-2.5"},
      {0.5, Precision::Single, " .5"},
      {1.0f / 3.0f, Precision::Single, " .3333333"},
      {1.0 / 3.0, Precision::Double, " .3333333333333333"},
      {1234567, Precision::Single, " 1234567"},
      {12345678, Precision::Single, " 1.234568E+07"},
      {12345678, Precision::Double, " 12345678"},
      {10000000, Precision::Single, " 1E+07"},
      {0.0000001f, Precision::Single, " .0000001"},
      {0.00000001f, Precision::Single, " 1E-08"},
      {0.01234567f, Precision::Single, " 1.234567E-02"},
      {1e16, Precision::Double, " 1D+16"},
      {1560000.06, Precision::Double, " 1560000.06"},
      {9999999.5f, Precision::Single, " 1E+07"},
      {5200000, Precision::Double, " 5200000"},
      {1.5e-100, Precision::Double, " 1.5D-100"},
      {0.1f, Precision::Single, " .1"},
  };
  for (const NumberCase& c : cases)
    EXPECT_EQ(numberText(c.value, c.precision), c.text) << "value " << c.value;
}

TEST(RoundEven, GoesToTheEvenNeighbourOnTies) {
  // Ties go both ways: 122.5 goes down to 122 and 123.5 up to 124, where rounding halves up would
  // give 123 for the first.
  const std::pair<double, double> cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {122.5, 122},
                                             {123.5, 124}, {2.4, 2}, {2.6, 3}};
  for (auto [x, expected] : cases) EXPECT_EQ(roundEven(x), expected) << x;
  EXPECT_THROW(roundEven(3e9), RuntimeFailure);
  EXPECT_THROW(roundEven(NAN), RuntimeFailure);
}

// Blanks and tabs are skipped even between digits, so "1 5" is 15. After & the digits are
// hexadecimal with H and octal with O or no letter: &17 is 1 * 8 + 7 = 15. A second point or a
// comma ends the number, and a value too small for a double becomes 0.
TEST(ParseNumber, ReadsTheLeadingNumber) {
  const std::pair<const char*, double> cases[] = {
      {"", 0},        {"abc", 0},       {"-", 0},       {"12abc", 12},   {"1 5", 15},       {"2.5E2", 250},
      {"1 000", 1000}, {"  -7", -7},    {"+3", 3},      {"2.5d1", 25},   {"1e", 1},         {".5", 0.5},
      {"&H1F", 31},   {"&hff", 255},    {"&O17", 15},   {"&17", 15},     {"1.5.5", 1.5},    {"3\t4", 34},
      {"1E-400", 0},  {"5,7", 5},       {"\"5\"", 0},
  };
  for (auto [text, expected] : cases) EXPECT_DOUBLE_EQ(parseNumber(text), expected) << '"' << text << '"';
}

TEST(ParseNumber, TooLargeForADoubleIsAFailure) {
  EXPECT_THROW(parseNumber("1E400"), RuntimeFailure);
  // The same overflow without an exponent, from the number of digits alone.
  EXPECT_THROW(parseNumber("9999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                           "9999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                           "9999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                           "99999999999999999999999999999999999999999999999999999999999999999999999999"),
               RuntimeFailure);
}

}  // namespace
