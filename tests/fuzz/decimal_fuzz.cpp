// Any text read as a double, and any eight bytes taken as one and written
// in each of the game's forms, give what <charconv> gives.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/decimal.h"

namespace {

template <typename... Args>
std::string library(double v, Args... args) {
  char buf[512];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v, args...).ptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  double ours = -7.25, theirs = -7.25;
  const auto a = decimalFromChars(text, text + size, ours);
  const auto b = std::from_chars(text, text + size, theirs);
  if (a.ec != b.ec || a.ptr != b.ptr || std::memcmp(&ours, &theirs, sizeof ours) != 0) __builtin_trap();

  if (size < sizeof(double)) return 0;
  double v;
  std::memcpy(&v, data, sizeof v);
  if (scientificText(v, 15) != library(v, std::chars_format::scientific, 15) ||
      fixedText(v, 6) != library(v, std::chars_format::fixed, 6) || shortestText(v) != library(v))
    __builtin_trap();
  return 0;
}
