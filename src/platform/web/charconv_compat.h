// TEMPORARY, web build only: Emscripten 3.1.6's C++ library has no
// floating-point to_chars/from_chars and no bit_cast. Forced into the web
// build's compilations until portable replacements land in the game's own
// code; remove this file then. musl's printf and strtod are correctly
// rounded, so the fixed and scientific forms give the same digits as
// std::to_chars; the shortest form is searched for the same way.
#pragma once

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace std {

template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}

inline to_chars_result to_chars(char* first, char* last, double value, chars_format format, int precision) {
  const char* spec = format == chars_format::fixed ? "%.*f" : format == chars_format::scientific ? "%.*e" : "%.*g";
  const int n = std::snprintf(first, static_cast<size_t>(last - first), spec, precision, value);
  if (n < 0 || n >= last - first) return {last, errc::value_too_large};
  return {first + n, errc()};
}

// The shortest text that reads back as the same value: the shorter of the
// plain and the exponent form, as std::to_chars chooses.
inline to_chars_result to_chars(char* first, char* last, double value) {
  char sci[40];
  int digits = 1;
  for (; digits < 17; ++digits) {
    std::snprintf(sci, sizeof sci, "%.*e", digits - 1, value);
    if (std::strtod(sci, nullptr) == value) break;
  }
  std::snprintf(sci, sizeof sci, "%.*e", digits - 1, value);
  // "d.ddde+XX" becomes "d.ddde+XX" without a lone "+0" padding: to_chars
  // writes e+05 as e+05, which printf does too.
  const char* e = std::strchr(sci, 'e');
  const int exponent = e != nullptr ? std::atoi(e + 1) : 0;
  std::string plain;
  if (e != nullptr && exponent >= -5 && exponent < 21) {
    char buf[400];
    const int decimals = digits - 1 - exponent;
    std::snprintf(buf, sizeof buf, "%.*f", decimals > 0 ? decimals : 0, value);
    plain = buf;
  }
  const std::string chosen = !plain.empty() && plain.size() <= std::strlen(sci) ? plain : std::string(sci);
  if (static_cast<long>(chosen.size()) > last - first) return {last, errc::value_too_large};
  std::memcpy(first, chosen.data(), chosen.size());
  return {first + chosen.size(), errc()};
}

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
  // from_chars takes no leading space or '+', and no hexadecimal.
  const char* p = first;
  if (p != last && *p == '-') ++p;
  if (p == last || !(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == 'i' || *p == 'I' ||
                     *p == 'n' || *p == 'N'))
    return {first, errc::invalid_argument};
  std::string text(first, last);
  if (p + 1 < last && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) text.resize(static_cast<size_t>(p - first) + 1);
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return {first, errc::invalid_argument};
  const char* stop = first + (end - text.c_str());
  if (errno == ERANGE) return {stop, errc::result_out_of_range};
  value = v;
  return {stop, errc()};
}

}  // namespace std
