#pragma once

#include <optional>
#include <string_view>

// Seconds since midnight with hundredths, from the system clock; or, when
// VALTAKOURA_CLOCK holds a number, always that number, so that a run can
// be repeated draw for draw.
double systemTimeOfDay();
// Seconds on a clock that only moves forward.
double monotonicNow();
// A time of day as VALTAKOURA_CLOCK gives it: seconds since midnight, in
// digits with an optional fraction ("43200", "43200.25"), below 86400;
// nullopt for anything else.
std::optional<double> parseTimeOfDay(std::string_view text);
