/*
 * Compares the game's own number writing and reading with std::to_chars and std::from_chars, which
 * act as the reference. One cached list of doubles feeds the writing test, and part of it, written
 * out by the library, feeds the reading test beside fixed and random texts. Results are compared
 * as exact text or as bit patterns, never within a tolerance. The random generators have fixed
 * seeds, so a failure comes back on the next run. The last test repeats a few calls under a locale
 * with decimal commas.
 */
#include "core/decimal.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// The game's three ways of writing a double, beside the library's.
struct Format {
  const char* name;
  std::string (*ours)(double);
  std::string (*library)(double);
};

// With no extra arguments to_chars gives the shortest text that reads back to the same double;
// with a format and a precision it gives that many decimals. The longest text here is fixed 6 of
// -D::max(): sign, 309 digits, point and 6 decimals, 317 characters, within the 512.
template <typename... Args>
std::string libraryText(double v, Args... args) {
  char buf[512];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, args...);
  EXPECT_EQ(res.ec, std::errc());
  return std::string(buf, res.ptr);
}

const Format kFormats[] = {
    {"scientific 15", [](double v) { return scientificText(v, 15); },
     [](double v) { return libraryText(v, std::chars_format::scientific, 15); }},
    {"fixed 6", [](double v) { return fixedText(v, 6); },
     [](double v) { return libraryText(v, std::chars_format::fixed, 6); }},
    {"shortest", shortestText, [](double v) { return libraryText(v); }},
};

// Bits rather than values, because == calls a NaN unequal to itself and takes -0.0 for 0.0.
std::uint64_t bitsOf(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

double fromBits(std::uint64_t bits) {
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

double nearest(const char* text) {
  double v = 0;
  std::from_chars(text, text + std::strlen(text), v);
  return v;
}

// Edge values of both widths, both signs, their neighbours, and random bit
// patterns: the places where a digit goes the wrong way if anything does.
std::vector<double> sampleValues() {
  std::vector<double> v;
  using D = std::numeric_limits<double>;
  using F = std::numeric_limits<float>;
  // 9007199254740993 is 2^53 + 1, which no double holds, so it is stored as 9007199254740992;
  // 4503599627370495.5 is 2^52 - 0.5, where doubles still have room for one half.
  for (double x : {0.0, 1.0, 0.1, 1.0 / 3, D::denorm_min(), D::min(), D::min() - D::denorm_min(), D::max(),
                   double(F::denorm_min()), double(F::min()), double(F::max()), 0.1f * 1.0, 1.0f / 3.0f * 1.0,
                   D::infinity(), D::quiet_NaN(), 9007199254740993.0, 4503599627370495.5, 1e23, 5e-324})
    v.push_back(x);
  // Just below a power of two the doubles lie closer than above: 1.0 has its neighbours 2^-53
  // below and 2^-52 above, so the texts that read back to it are not spread evenly.
  for (int k = -1074; k <= 1023; ++k) v.push_back(std::ldexp(1.0, k));  // the uneven gaps below them
  for (int k = -323; k <= 308; ++k) {
    const double p = nearest(("1e" + std::to_string(k)).c_str());
    v.insert(v.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, D::infinity())});
    // The bounds keep the cast within float's range, above which it is undefined: 1e38 is under
    // the largest float, about 3.4e38, and 1e-45 rounds to the smallest one.
    if (k >= -45 && k <= 38) v.push_back(static_cast<float>(p));
  }
  // Exact ties: x.5 with 16 digits before the point, seven decimals ending
  // in 5, and decimal halfway points with the doubles on either side.
  for (double base : {1e15, 2e15, 4503599627370000.0}) {
    // These stay below 2^52, so the half is exact: 1000000000000000.5 has 17 digits and lies
    // midway between two texts of the 16 digits that scientific 15 writes.
    for (int i = 0; i < 50; ++i) v.push_back(base + i + 0.5);
  }
  // An odd m over 128 has seven decimals ending in 5: 1/128 is 0.0078125, midway between 0.007812
  // and 0.007813 for fixed 6.
  for (int m = 1; m < 2000; m += 2) {
    v.push_back(m / 128.0);
    v.push_back(1e6 + m / 128.0);
  }
  for (const char* tie : {"0.0000005", "1.0000005", "9.9999995", "0.9999995", "999999.9999995", "1.0000000000000005",
                          "9.9999999999999995", "0.30000000000000004", "123456.7890125", "2.5", "0.125"}) {
    const double x = nearest(tie);
    v.insert(v.end(), {x, std::nextafter(x, 0.0), std::nextafter(x, D::infinity())});
  }
  std::mt19937_64 random(21);
  // Everyday sizes, where the fixed and scientific forms meet.
  std::uniform_real_distribution<double> exponent(-12, 25);
  for (int i = 0; i < 3000; ++i) v.push_back(std::pow(10.0, exponent(random)));
  for (int i = 0; i < 1000; ++i) v.push_back(std::round(std::pow(10.0, exponent(random))));
  // Taken before the loop, because the loop makes v longer and would never reach a moving end.
  const std::size_t positive = v.size();
  for (std::size_t i = 0; i < positive; ++i) v.push_back(-v[i]);
  // Random bit patterns carry their own signs.
  for (int i = 0; i < 5000; ++i) v.push_back(fromBits(random()));
  for (int i = 0; i < 8000; ++i) {
    const auto bits = static_cast<std::uint32_t>(random());
    float f;
    std::memcpy(&f, &bits, sizeof f);
    v.push_back(f);
  }
  return v;
}

const std::vector<double>& samples() {
  static const std::vector<double> v = sampleValues();
  return v;
}

TEST(DecimalText, WritesWhatToCharsWrites) {
  int failures = 0;
  for (const Format& format : kFormats) {
    for (double v : samples()) {
      const std::string ours = format.ours(v), library = format.library(v);
      if (ours == library) continue;
      ADD_FAILURE() << format.name << " of bits " << std::hex << bitsOf(v) << ": " << ours << " != " << library;
      if (++failures == 20) return;
    }
  }
}

struct Read {
  std::errc ec;
  std::ptrdiff_t used;
  std::uint64_t bits;
};

bool operator==(const Read& a, const Read& b) { return a.ec == b.ec && a.used == b.used && a.bits == b.bits; }

template <typename Parse>
Read readWith(Parse parse, const std::string& text) {
  double v = -7.25;  // an error leaves this as it was
  const auto res = parse(text.data(), text.data() + text.size(), v);
  return {res.ec, res.ptr - text.data(), bitsOf(v)};
}

// Texts of every kind from_chars meets, good and bad.
std::vector<std::string> sampleTexts() {
  std::vector<std::string> texts = {
      "", "-", "+1", "-+1", " 1", "1 ", "0x10", "-0x1p3", "1e", "1e+", "1e-", "1E5", "1.e5", ".e5", ".", "-.", "-.5",
      ".5", "5.", "00012", "1.5x", "1..5", "1e5.5", "1e+-5", "1,5", "inf", "-Infinity", "INFINITY", "infin", "infinit",
      "-inf", "+inf", "nan", "-nan", "NaN", "nan(123)", "nan()", "nan(abc", "NAN(x_y)", "nan(a-b)", "-nan(0x7)", "in",
      "na", "1e-400", "1e400", "-1e400", "0e99999999999999999999", "1e-99999999999999999999", "1e99999999999999999999",
      "2e-320", "4.9e-324", "2.4703282292062327e-324", "2.4703282292062328e-324", "2.5e-324", "2.4e-324",
      "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308", "9007199254740993",
      "9007199254740993.0000000000000000000000000001", "0.000000000000000000000000000000000000000000001e-300",
      "\xc3\xa4", "1\xc2\xa0" "5", std::string(800, '9'), "0." + std::string(400, '0') + "1e70",
      std::string(500, '0') + "1", "1" + std::string(308, '0'), "1" + std::string(309, '0')};
  for (std::size_t i = 0; i < samples().size(); i += 3)
    for (const Format& format : kFormats) texts.push_back(format.library(samples()[i]));
  // Halfway between two doubles to the last of their up to 768 digits (in
  // long double, which holds them), and just above it where only a digit
  // past the 800th says so.
  using D = std::numeric_limits<double>;
  for (double x : {D::denorm_min(), D::min(), 0.1, 1.0, 9007199254740992.0, 1e300}) {
    const long double half = (static_cast<long double>(x) + std::nextafter(x, D::infinity())) / 2;
    char buf[1000];
    // 820 decimals are more than a tie has, so the text ends in zeros before the exponent.
    const auto res = std::to_chars(buf, buf + sizeof buf, half, std::chars_format::scientific, 820);
    std::string tie(buf, res.ptr);
    texts.push_back(tie);
    // Turning the last zero into 1 lifts the text just over the tie. For 1.0 the tie 1 + 2^-53
    // reads as 1.0, the even neighbour, while the lifted text must read as 1 + 2^-52.
    tie[tie.find('e') - 1] = '1';
    texts.push_back(tie);
  }
  std::mt19937_64 random(2121);
  const std::string alphabet = "0123456789000.eE+-infatyINFATY()_x ";
  for (int i = 0; i < 20000; ++i) {
    std::string t(random() % 12, ' ');
    for (char& c : t) c = alphabet[random() % alphabet.size()];
    texts.push_back(t);
  }
  return texts;
}

TEST(DecimalFromChars, ReadsWhatFromCharsReads) {
  const auto library = [](const char* f, const char* l, double& v) { return std::from_chars(f, l, v); };
  int failures = 0;
  for (const std::string& text : sampleTexts()) {
    const Read ours = readWith(decimalFromChars, text), theirs = readWith(library, text);
    if (ours == theirs) continue;
    ADD_FAILURE() << '"' << text << "\": ours errc " << static_cast<int>(ours.ec) << " used " << ours.used << " bits "
                  << std::hex << ours.bits << ", from_chars errc " << std::dec << static_cast<int>(theirs.ec)
                  << " used " << theirs.used << " bits " << std::hex << theirs.bits;
    if (++failures == 20) return;
  }
}

// A player whose locale writes decimal commas still gets points, and his
// points are read.
TEST(DecimalText, IgnoresTheLocalesDecimalComma) {
#ifndef COMMA_LOCALE_DIR
  GTEST_SKIP() << "no localedef to build a locale with decimal commas";
#else
  const std::string old = std::setlocale(LC_NUMERIC, nullptr);
  // The C library looks for locales in LOCPATH while setlocale loads one, so the variable is
  // needed only around that call.
  setenv("LOCPATH", COMMA_LOCALE_DIR, 1);
  const bool comma = std::setlocale(LC_NUMERIC, "comma") != nullptr;
  unsetenv("LOCPATH");
  ASSERT_TRUE(comma) << "the comma locale in " COMMA_LOCALE_DIR;
  char raw[16];
  // snprintf follows the locale and so proves that the comma is in force; without this the checks
  // below would pass in a plain locale too.
  std::snprintf(raw, sizeof raw, "%.1f", 2.5);
  EXPECT_STREQ(raw, "2,5") << "the locale does not write commas, so this test shows nothing";
  EXPECT_EQ(fixedText(2.5, 6), "2.500000");
  EXPECT_EQ(scientificText(2.5, 2), "2.50e+00");
  EXPECT_EQ(shortestText(0.25), "0.25");
  EXPECT_EQ(shortestText(1.5e-7), "1.5e-07");
  double v = 0;
  const std::string text = "12.75";
  const auto res = decimalFromChars(text.data(), text.data() + text.size(), v);
  EXPECT_EQ(res.ptr, text.data() + text.size());
  EXPECT_EQ(v, 12.75);
  // The locale belongs to the whole process, so later tests would otherwise run with decimal
  // commas too.
  std::setlocale(LC_NUMERIC, old.c_str());
#endif
}

}  // namespace
