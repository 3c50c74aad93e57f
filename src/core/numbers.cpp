/*
 * Rounds with a range check, and turns numbers into text and text into numbers. numberText takes
 * 16 digits from scientificText, cuts them to seven for single precision and then picks plain or
 * exponent form. parseNumber rewrites its text into the narrower syntax decimalFromChars reads.
 * Values too large end in fail, which throws; text without a number gives 0.
 */
#include "core/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/decimal.h"
#include "core/failure.h"

double roundEven(double x) {
  // Written as a negated range so that NaN, which fails every comparison, is caught too.
  if (!(x >= -2147483648.5 && x <= 2147483647.5)) fail("Overflow");
  const double r = std::nearbyint(x);  // the default rounding mode is ties to even
  // Still needed after the first check: 2147483647.5 passes it, but the tie rounds to the even
  // 2147483648.
  if (r < -2147483648.0 || r > 2147483647.0) fail("Overflow");
  return r;
}

double floorOf(double x) { return std::floor(x); }

std::string numberText(double value, Precision precision) {
  if (precision == Precision::Single) value = static_cast<float>(value);
  // Tested after narrowing, since a double such as 1e39 becomes infinite only as a float.
  if (!std::isfinite(value)) fail("Overflow");
  std::string out = value < 0 ? "-" : " ";
  const double magnitude = std::fabs(value);
  if (magnitude == 0) return out + "0";

  // 16 significant digits: "d.ddddddddddddddde+XX"
  const std::string sci = scientificText(magnitude, 15);
  const std::size_t e = sci.find('e');
  std::string digits;
  digits += sci[0];
  digits += sci.substr(2, e - 2);
  int exponent = 0;  // magnitude = d.ddd... x 10^exponent
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);

  if (precision == Precision::Single) {
    // The eighth digit decides, half upwards; scientificText gave 16 digits, so it is there.
    const bool up = digits[7] >= '5';
    digits.resize(7);
    if (up) {
      int k = 6;
      while (k >= 0 && digits[k] == '9') digits[k--] = '0';
      // All seven digits were 9: 9.999999 rounds up to 10, kept as digit 1 with the exponent one
      // higher.
      if (k < 0) {
        digits = "1";
        ++exponent;
      } else {
        ++digits[k];
      }
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  const int n = static_cast<int>(digits.size());
  const int x = exponent - (n - 1);  // magnitude = D x 10^x with D read as an integer
  // 1234.5 has digits 12345 and exponent 3, so n = 5, x = -1 and p = 4: four digits, the point,
  // then 5.
  const int p = x + n;               // digits before the decimal point
  const int m = precision == Precision::Single ? 7 : 16;

  // In single precision 1E+07 has p = 8 and takes the exponent form, while 1234567 has p = 7 and
  // is written out.
  if (std::abs(x) <= m && p <= m) {
    if (p >= n) {
      out += digits;
      out.append(p - n, '0');
    } else if (p > 0) {
      out += digits.substr(0, p);
      out += '.';
      out += digits.substr(p);
    } else {
      // No zero before the point: 0.05 has p = -1 and becomes .05.
      out += '.';
      out.append(-p, '0');
      out += digits;
    }
    return out;
  }
  out += digits[0];
  if (n > 1) {
    out += '.';
    out += digits.substr(1);
  }
  out += precision == Precision::Single ? 'E' : 'D';
  const int shown = p - 1;
  out += shown < 0 ? '-' : '+';
  std::string e10 = std::to_string(std::abs(shown));
  if (e10.size() < 2) e10.insert(0, "0");
  out += e10;
  return out;
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int digitValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Not a digit in any base used here, so parseBased stops at it.
  return 99;
}

double parseBased(std::string_view s, int base) {
  double value = 0;
  for (char c : s) {
    const int d = digitValue(c);
    if (d >= base) break;
    value = value * base + d;
    // Past 2^53 a double can't hold every whole number.
    if (value > 9007199254740992.0) fail("Overflow");
  }
  return value;
}

}  // namespace

double parseNumber(std::string_view text) {
  std::string s;
  // Blanks go wherever they stand, so "1 000" reads as 1000.
  for (char c : text)
    if (!isBlank(c)) s += c;

  if (!s.empty() && s[0] == '&') {
    if (s.size() > 1 && (s[1] == 'H' || s[1] == 'h')) return parseBased(std::string_view(s).substr(2), 16);
    if (s.size() > 1 && (s[1] == 'O' || s[1] == 'o')) return parseBased(std::string_view(s).substr(2), 8);
    // A bare & means octal as well: &17 is 15.
    return parseBased(std::string_view(s).substr(1), 8);
  }

  std::size_t i = 0;
  std::string number;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    // Only a minus is passed on, because decimalFromChars rejects a leading plus.
    if (s[i] == '-') number += '-';
    ++i;
  }
  std::string mantissa;
  bool anyDigit = false, point = false;
  for (; i < s.size(); ++i) {
    if (isDigit(s[i])) {
      mantissa += s[i];
      anyDigit = true;
    } else if (s[i] == '.' && !point) {
      mantissa += '.';
      point = true;
    } else {
      break;
    }
  }
  if (!anyDigit) return 0;
  number += mantissa;

  long exponent = 0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    std::size_t j = i + 1;
    bool negative = false;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) negative = s[j++] == '-';
    // Further digits are skipped once the exponent reaches 100000, which keeps it from
    // overflowing.
    for (; j < s.size() && isDigit(s[j]); ++j)
      if (exponent < 100000) exponent = exponent * 10 + (s[j] - '0');
    if (negative) exponent = -exponent;
  }
  number += 'e';
  number += std::to_string(exponent);

  double value = 0;
  const auto res = decimalFromChars(number.data(), number.data() + number.size(), value);
  if (res.ec == std::errc::result_out_of_range) {
    // Too large is an overflow; too small is nothing at all.
    const std::size_t intDigits = mantissa.find('.') == std::string::npos ? mantissa.size() : mantissa.find('.');
    // 1e400 gives 1 + 400, above zero, so it overflows; 1e-400 gives 1 - 400 and reads as 0.
    if (static_cast<long>(intDigits) + exponent > 0) fail("Overflow");
    return 0;
  }
  return value;
}
