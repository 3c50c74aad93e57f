#include "core/decimal.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Exact arithmetic on a big whole number, where printf and strtod would do
// as well: for a double they work in 128-bit long double, which wasm has
// only in software, and that emulation was some 8 KB of the browser's
// download. This way the texts are also the same in every locale.

namespace {

// An unsigned whole number of any size: 32-bit limbs, lowest first.
struct Whole {
  std::vector<std::uint32_t> limbs;

  explicit Whole(std::uint64_t v) {
    for (; v != 0; v >>= 32) limbs.push_back(static_cast<std::uint32_t>(v));
  }

  // *this * factor + add
  void multiplyAdd(std::uint32_t factor, std::uint32_t add) {
    std::uint64_t carry = add;
    for (std::uint32_t& limb : limbs) {
      carry += static_cast<std::uint64_t>(limb) * factor;
      limb = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    if (carry != 0) limbs.push_back(static_cast<std::uint32_t>(carry));
  }

  void timesPowerOf5(int n) {
    for (; n >= 13; n -= 13) multiplyAdd(1220703125, 0);  // 5^13, the largest that fits
    std::uint32_t factor = 1;
    while (n-- > 0) factor *= 5;
    multiplyAdd(factor, 0);
  }

  void shiftLeft(int bits) {
    if (limbs.empty()) return;
    if (const int part = bits % 32; part != 0) {
      std::uint32_t carry = 0;
      for (std::uint32_t& limb : limbs) {
        const std::uint32_t out = limb >> (32 - part);
        limb = (limb << part) | carry;
        carry = out;
      }
      if (carry != 0) limbs.push_back(carry);
    }
    limbs.insert(limbs.begin(), static_cast<std::size_t>(bits / 32), 0);
  }

  // Divides by a small divisor; returns the remainder.
  std::uint32_t divide(std::uint32_t divisor) {
    std::uint64_t rest = 0;
    for (std::size_t i = limbs.size(); i-- > 0;) {
      rest = (rest << 32) | limbs[i];
      limbs[i] = static_cast<std::uint32_t>(rest / divisor);
      rest %= divisor;
    }
    while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
    return static_cast<std::uint32_t>(rest);
  }

  // Takes away a number no larger than this one.
  void subtract(const Whole& other) {
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < limbs.size(); ++i) {
      std::int64_t d = static_cast<std::int64_t>(limbs[i]) - borrow - (i < other.limbs.size() ? other.limbs[i] : 0);
      borrow = d < 0;
      limbs[i] = static_cast<std::uint32_t>(d + (borrow << 32));
    }
    while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
  }

  int bitLength() const {
    if (limbs.empty()) return 0;
    return static_cast<int>(32 * limbs.size()) - std::countl_zero(limbs.back());
  }

  std::string decimal() const {
    Whole rest = *this;
    std::string text;  // lowest digit first
    while (!rest.limbs.empty()) {
      std::uint32_t chunk = rest.divide(1000000000);
      for (int i = 0; i < 9; ++i, chunk /= 10) text += static_cast<char>('0' + chunk % 10);
    }
    while (text.size() > 1 && text.back() == '0') text.pop_back();
    std::reverse(text.begin(), text.end());
    return text.empty() ? "0" : text;
  }
};

bool operator<(const Whole& a, const Whole& b) {
  if (a.limbs.size() != b.limbs.size()) return a.limbs.size() < b.limbs.size();
  for (std::size_t i = a.limbs.size(); i-- > 0;)
    if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i];
  return false;
}

// Infinity and NaN as <charconv> writes them, or "" for a finite value.
std::string specialText(double value) {
  if (std::isfinite(value)) return "";
  const std::string sign = std::signbit(value) ? "-" : "";
  return sign + (std::isnan(value) ? "nan" : "inf");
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

// Every digit of a finite value of 0 or more: m x 2^e is m x 5^-e x 10^e
// where e < 0.
Digits exactDigits(double magnitude) {
  if (magnitude == 0) return {"0", 0};
  int e = 0;
  const double fraction = std::frexp(magnitude, &e);
  Whole whole(static_cast<std::uint64_t>(std::ldexp(fraction, 53)));
  e -= 53;
  if (e >= 0) whole.shiftLeft(e);
  else whole.timesPowerOf5(-e);
  Digits d{whole.decimal(), 0};
  d.exponent = static_cast<int>(d.digits.size()) - 1 + std::min(e, 0);
  return d;
}

// Rounded to a multiple of 10^lowest as printf rounds: to the nearest, a
// tie to even. Its digits reach down to that place, "0" where it rounds to
// nothing.
Digits roundedAt(const Digits& exact, int lowest) {
  const int keep = exact.exponent - lowest + 1;
  if (keep <= 0) {
    // Below the first digit: at most half, exactly half for "5" alone.
    const bool up = keep == 0 && (exact.digits[0] > '5' ||
                                  (exact.digits[0] == '5' && exact.digits.find_first_not_of('0', 1) != std::string::npos));
    return {up ? "1" : "0", lowest};
  }
  Digits d{exact.digits.substr(0, static_cast<std::size_t>(keep)), exact.exponent};
  d.digits.resize(static_cast<std::size_t>(keep), '0');
  if (static_cast<std::size_t>(keep) >= exact.digits.size()) return d;
  const char next = exact.digits[static_cast<std::size_t>(keep)];
  const bool beyondHalf = exact.digits.find_first_not_of('0', static_cast<std::size_t>(keep) + 1) != std::string::npos;
  if (next > '5' || (next == '5' && (beyondHalf || (d.digits.back() - '0') % 2 == 1))) {
    d = d.up();
    if (d.exponent > exact.exponent) d.digits += '0';  // 99.9 became 100.0
  }
  return d;
}

// Rounded to `count` significant digits.
Digits significant(const Digits& exact, int count) {
  Digits d = roundedAt(exact, exact.exponent - count + 1);
  d.digits.resize(static_cast<std::size_t>(count));
  return d;
}

std::string scientific(const Digits& exact, int precision) { return significant(exact, precision + 1).scientific(); }

std::string fixed(const Digits& exact, int precision) {
  std::string digits = roundedAt(exact, -precision).digits;
  const std::size_t whole = digits.size() > static_cast<std::size_t>(precision) ? digits.size() - precision : 0;
  if (whole == 0) digits.insert(0, static_cast<std::size_t>(precision) + 1 - digits.size(), '0');
  if (precision > 0) digits.insert(digits.size() - precision, ".");
  return digits;
}

// Significant digits beyond these cannot change the nearest double (a
// halfway point between two has at most 768), only whether a text lies
// above its digits so far.
constexpr std::size_t kMostDigits = 800;

// The double nearest the text, a tie to even, as strtod reads it: an
// optional minus, digits with an optional point, an optional exponent.
double readBack(std::string_view text) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) ++i;
  std::string digits;  // without leading zeros: value = digits x 10^exponent
  long exponent = 0;
  bool point = false, more = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      point = true;
    } else if (c < '0' || c > '9') {
      break;
    } else if (digits.empty() && c == '0') {
      exponent -= point;
    } else if (digits.size() < kMostDigits) {
      digits += c;
      exponent -= point;
    } else {
      exponent += !point;
      more |= c != '0';
    }
  }
  if (i < text.size()) {  // e or E, and digits: from_chars has seen to that
    const bool below = text[++i] == '-';
    if (text[i] == '-' || text[i] == '+') ++i;
    long e = 0;
    for (; i < text.size(); ++i) e = std::min(e * 10 + (text[i] - '0'), 1000000000L);
    exponent += below ? -e : e;
  }
  if (more) {
    digits += '1';  // anything between these digits and the next number of as many
    --exponent;
  }
  const double sign = negative ? -1.0 : 1.0;
  const long size = static_cast<long>(digits.size());
  if (digits.empty() || size + exponent < -330) return sign * 0.0;
  if (size + exponent > 310) return sign * std::numeric_limits<double>::infinity();

  // value = p / q x 2^exponent
  Whole p(0), q(1);
  for (const char c : digits) p.multiplyAdd(10, static_cast<std::uint32_t>(c - '0'));
  if (exponent >= 0) p.timesPowerOf5(static_cast<int>(exponent));
  else q.timesPowerOf5(static_cast<int>(-exponent));
  // Scaled by 2^shift for a quotient of 55 or 56 bits.
  const int shift = 55 - (p.bitLength() - q.bitLength());
  if (shift >= 0) p.shiftLeft(shift);
  else q.shiftLeft(-shift);
  std::uint64_t quotient = 0;
  for (int bit = 56; bit >= 0; --bit) {
    Whole part = q;
    part.shiftLeft(bit);
    if (p < part) continue;
    p.subtract(part);
    quotient |= std::uint64_t{1} << bit;
  }
  const bool remainder = !p.limbs.empty();

  // value = quotient x 2^scale: rounded to 53 bits, or to fewer below the
  // normal doubles, whose last bit is worth 2^-1074.
  const long scale = exponent - shift;
  const long top = scale + 63 - std::countl_zero(quotient);
  const long drop = std::max(top - 52, -1074L) - scale;
  if (drop > 60) return sign * 0.0;
  std::uint64_t kept = quotient >> drop;
  const std::uint64_t rest = quotient & ((std::uint64_t{1} << drop) - 1), half = std::uint64_t{1} << (drop - 1);
  if (rest > half || (rest == half && (remainder || (kept & 1) != 0))) ++kept;
  return sign * std::ldexp(static_cast<double>(kept), static_cast<int>(scale + drop));
}

// The nearest text of precision + 1 digits that reads back as the value.
std::optional<Digits> readingBack(const Digits& exact, double magnitude, int precision) {
  const Digits nearest = significant(exact, precision + 1);
  const double back = readBack(nearest.scientific());
  if (back == magnitude) return nearest;
  // Below a power of two the doubles lie twice as close, so the nearest
  // text can miss on that side while its neighbour above still reads back.
  if (back < magnitude) {
    const Digits above = nearest.up();
    if (readBack(above.scientific()) == magnitude) return above;
  }
  return std::nullopt;
}

// The fewest digits that read back as the value, the nearest such. A text
// that reads back stays one with more digits, so halve the range; 17 digits
// always do.
Digits shortestDigits(double magnitude) {
  const Digits exact = exactDigits(magnitude);
  int fewest = 0, enough = 16;
  Digits best = *readingBack(exact, magnitude, enough);
  while (fewest < enough) {
    const int middle = (fewest + enough) / 2;
    if (const auto d = readingBack(exact, magnitude, middle)) {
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
  return (std::signbit(value) ? "-" : "") + scientific(exactDigits(std::fabs(value)), precision);
}

std::string fixedText(double value, int precision) {
  if (!std::isfinite(value)) return specialText(value);
  return (std::signbit(value) ? "-" : "") + fixed(exactDigits(std::fabs(value)), precision);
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
  if (e >= 0) return sign + fixed(exactDigits(magnitude), 0);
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

  const double read = readBack(text.substr(0, i));
  if (std::isinf(read) || (read == 0 && nonZero)) return {first + i, std::errc::result_out_of_range};
  value = read;
  return {first + i, std::errc()};
}
