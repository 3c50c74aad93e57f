#include "core/decimal.h"

#include <locale.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>

// printf and strtod are correctly rounded in glibc and musl alike; the work
// here is to make them write and read exactly what <charconv> does.

namespace {

// printf and strtod take the decimal point from the locale; these texts
// always use '.'.
class CNumbers {
 public:
  CNumbers() : previous_(uselocale(c())) {}
  ~CNumbers() { uselocale(previous_); }
  CNumbers(const CNumbers&) = delete;
  CNumbers& operator=(const CNumbers&) = delete;

 private:
  static locale_t c() {
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return locale;
  }
  locale_t previous_;
};

// Infinity and NaN as <charconv> writes them, or "" for a finite value.
std::string specialText(double value) {
  if (std::isfinite(value)) return "";
  const std::string sign = std::signbit(value) ? "-" : "";
  return sign + (std::isnan(value) ? "nan" : "inf");
}

std::string printed(const char* format, int precision, double value) {
  const CNumbers c;
  char buf[512];
  const int n = std::snprintf(buf, sizeof buf, format, precision, value);
  if (n < static_cast<int>(sizeof buf)) return std::string(buf, n);
  std::string out(n, '\0');
  std::snprintf(out.data(), n + 1, format, precision, value);
  return out;
}

double readBack(const std::string& text) {
  const CNumbers c;
  return std::strtod(text.c_str(), nullptr);
}

// A positive value as its significant digits D and the exponent of the
// first one: value = D[0].D[1]... x 10^exponent.
struct Digits {
  std::string digits;
  int exponent = 0;

  std::string scientific() const {
    std::string out(1, digits[0]);
    if (digits.size() > 1) out += '.' + digits.substr(1);
    std::string e = std::to_string(std::abs(exponent));
    if (e.size() < 2) e.insert(0, "0");
    return out + (exponent < 0 ? "e-" : "e+") + e;
  }

  // The next number with as many digits.
  Digits up() const {
    Digits next = *this;
    int k = static_cast<int>(next.digits.size()) - 1;
    while (k >= 0 && next.digits[k] == '9') next.digits[k--] = '0';
    if (k >= 0) {
      ++next.digits[k];
    } else {
      next.digits.insert(0, "1");
      next.digits.pop_back();
      ++next.exponent;
    }
    return next;
  }
};

Digits digitsOf(const std::string& scientific) {
  Digits d;
  const std::size_t e = scientific.find('e');
  for (std::size_t i = 0; i < e; ++i)
    if (scientific[i] != '.') d.digits += scientific[i];
  const char* from = scientific.data() + e + 1;
  if (*from == '+') ++from;
  std::from_chars(from, scientific.data() + scientific.size(), d.exponent);
  return d;
}

// The nearest text of precision + 1 digits that reads back as the value.
std::optional<Digits> readingBack(double magnitude, int precision) {
  const std::string text = printed("%.*e", precision, magnitude);
  const double back = readBack(text);
  if (back == magnitude) return digitsOf(text);
  // Below a power of two the doubles lie twice as close, so the nearest
  // text can miss on that side while its neighbour above still reads back.
  if (back < magnitude) {
    const Digits above = digitsOf(text).up();
    if (readBack(above.scientific()) == magnitude) return above;
  }
  return std::nullopt;
}

// The fewest digits that read back as the value, the nearest such. A text
// that reads back stays one with more digits, so halve the range; 17 digits
// always do.
Digits shortestDigits(double magnitude) {
  int fewest = 0, enough = 16;
  Digits best = *readingBack(magnitude, enough);
  while (fewest < enough) {
    const int middle = (fewest + enough) / 2;
    if (const auto d = readingBack(magnitude, middle)) {
      best = *d;
      enough = middle;
    } else {
      fewest = middle + 1;
    }
  }
  return best;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
// What a NaN's parentheses may hold; not the locale's letters.
bool isNanChar(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

// The length of the word at the start of text, in any case, or 0.
std::size_t startsWith(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return 0;
  for (std::size_t i = 0; i < word.size(); ++i)
    if ((text[i] | 0x20) != word[i]) return 0;
  return word.size();
}

}  // namespace

std::string scientificText(double value, int precision) {
  if (!std::isfinite(value)) return specialText(value);
  return printed("%.*e", precision, value);
}

std::string fixedText(double value, int precision) {
  if (!std::isfinite(value)) return specialText(value);
  return printed("%.*f", precision, value);
}

std::string shortestText(double value) {
  if (!std::isfinite(value)) return specialText(value);
  const std::string sign = std::signbit(value) ? "-" : "";
  const double magnitude = std::fabs(value);
  Digits d = magnitude == 0 ? Digits{"0", 0} : shortestDigits(magnitude);
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();

  // Fixed where it is no longer than scientific: value = D x 10^e with D
  // read as a whole number.
  const int n = static_cast<int>(d.digits.size());
  const int e = d.exponent - (n - 1);
  const int lowest = n == 1 ? -3 : -(n + 3);
  const int highest = n == 1 ? 4 : 5;
  if (e < lowest || e > highest) return sign + d.scientific();
  // A whole number is written out in full, every digit of the double.
  if (e >= 0) return sign + printed("%.*f", 0, magnitude);
  if (n <= -e) return sign + "0." + std::string(-e - n, '0') + d.digits;
  return sign + d.digits.substr(0, n + e) + '.' + d.digits.substr(n + e);
}

std::from_chars_result decimalFromChars(const char* first, const char* last, double& value) {
  const std::string_view text(first, last - first);
  const bool negative = !text.empty() && text[0] == '-';
  std::size_t i = negative ? 1 : 0;
  const std::string_view rest = text.substr(i);

  if (const std::size_t inf = startsWith(rest, "inf")) {
    const std::size_t infinity = startsWith(rest, "infinity");
    value = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return {first + i + (infinity ? infinity : inf), std::errc()};
  }
  if (const std::size_t nan = startsWith(rest, "nan")) {
    std::size_t end = nan;
    if (end < rest.size() && rest[end] == '(') {
      std::size_t j = end + 1;
      while (j < rest.size() && isNanChar(rest[j])) ++j;
      if (j < rest.size() && rest[j] == ')') end = j + 1;
    }
    value = std::copysign(std::numeric_limits<double>::quiet_NaN(), negative ? -1.0 : 1.0);
    return {first + i + end, std::errc()};
  }

  // strtod would also take blanks, a plus, hexadecimal and more: it only
  // sees the part that from_chars reads.
  bool anyDigit = false, nonZero = false;
  for (; i < text.size() && isDigit(text[i]); ++i) anyDigit = true, nonZero |= text[i] != '0';
  if (i < text.size() && text[i] == '.')
    for (++i; i < text.size() && isDigit(text[i]); ++i) anyDigit = true, nonZero |= text[i] != '0';
  if (!anyDigit) return {first, std::errc::invalid_argument};
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && isDigit(text[j])) {
      while (j < text.size() && isDigit(text[j])) ++j;
      i = j;
    }
  }

  const double read = readBack(std::string(text.substr(0, i)));
  if (std::isinf(read) || (read == 0 && nonZero)) return {first + i, std::errc::result_out_of_range};
  value = read;
  return {first + i, std::errc()};
}
