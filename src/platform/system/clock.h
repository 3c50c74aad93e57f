#pragma once

// Seconds since midnight with hundredths, from the system clock; or, when
// VALTAKOURA_CLOCK holds a number, always that number, so that a run can
// be repeated draw for draw.
double systemTimeOfDay();
// Seconds on a clock that only moves forward.
double monotonicNow();
