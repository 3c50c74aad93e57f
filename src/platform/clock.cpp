/*
 * Supplies the time of day in seconds and a steady count for measuring waits; a number in
 * VALTAKOURA_CLOCK makes the first stand still but leaves the second running.
 */
#include "platform/clock.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string_view>

#include "shell/decimal.h"

namespace {

std::optional<double> fixedClock() {
  const char* text = std::getenv("VALTAKOURA_CLOCK");
  if (!text) return std::nullopt;
  const std::string_view s(text);
  double value = 0;
  const auto res = decimalFromChars(s.data(), s.data() + s.size(), value);
  // The whole text must be a number: 3600.5 counts, while 3600s is ignored.
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
  return value;
}

}  // namespace

double systemTimeOfDay() {
  // Read on the first call only, so later changes to the variable have no effect.
  static const std::optional<double> fixed = fixedClock();
  if (fixed) return *fixed;
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto sinceSecond = now - std::chrono::system_clock::from_time_t(t);
  const long hundredths = std::chrono::duration_cast<std::chrono::milliseconds>(sinceSecond).count() / 10;
  // 01:02:03.456 gives 3723.45.
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + hundredths / 100.0;
}

double monotonicNow() {
  using namespace std::chrono;
  // Only differences between two calls mean anything.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
