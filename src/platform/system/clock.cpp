/*
 * Reads the time of day and a steady clock from the system. The time of day can be pinned by an
 * environment variable, whose text must pass the strict parser first; the steady clock is not
 * affected by it.
 */
#include "platform/system/clock.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string_view>

#include "core/decimal.h"

std::optional<double> parseTimeOfDay(std::string_view text) {
  // from_chars alone would take "nan", "inf", "-1" and "1e4".
  const std::size_t point = text.find('.');
  // Without a point, find gives npos and this takes the whole text.
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  const auto digits = [](std::string_view s) { return s.find_first_not_of("0123456789") == std::string_view::npos; };
  // A point needs digits on both sides: "12." and ".5" are both refused.
  if (whole.empty() || !digits(whole) || !digits(fraction) || (point != std::string_view::npos && fraction.empty()))
    return std::nullopt;
  double value = 0;
  const auto res = decimalFromChars(text.data(), text.data() + text.size(), value);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size() || !(value < 86400)) return std::nullopt;
  return value;
}

namespace {

// The start-up refuses a value it cannot use; one that got past is ignored.
std::optional<double> fixedClock() {
  const char* text = std::getenv("VALTAKOURA_CLOCK");
  if (!text) return std::nullopt;
  return parseTimeOfDay(text);
}

}  // namespace

double systemTimeOfDay() {
  // The variable is read once, at the first call; later changes to it have no effect.
  static const std::optional<double> fixed = fixedClock();
  if (fixed) return *fixed;
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto sinceSecond = now - std::chrono::system_clock::from_time_t(t);
  // Cut off, not rounded: 987 ms gives 98 hundredths, so the sum cannot spill into the next
  // second.
  const long hundredths = std::chrono::duration_cast<std::chrono::milliseconds>(sinceSecond).count() / 10;
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + hundredths / 100.0;
}

double monotonicNow() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
