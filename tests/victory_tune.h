// The victory tune as the speaker plays it, for the tests that hear it from
// the console, the recording speaker and SDL's audio.
#pragma once

#include <array>
#include <cmath>

struct ExpectedTone {
  double hz;  // what the speaker's timer makes of the note: its clock over a whole divisor
  double seconds;
};

inline std::array<ExpectedTone, 16> victoryTune() {
  // Each note's length in timer periods of 2048 clocks: round(ticks * 22)
  // and half of it again.
  constexpr double kNotes[16][2] = {
      {525, 600}, {784, 300}, {698, 100}, {659, 100}, {587, 100}, {1047, 600}, {784, 300}, {698, 100},
      {659, 100}, {587, 100}, {1046, 600}, {784, 300}, {698, 100}, {659, 100}, {698, 100}, {587, 600},
  };
  std::array<ExpectedTone, 16> tune{};
  for (std::size_t i = 0; i < tune.size(); ++i)
    tune[i] = {1193180.0 / std::floor(1193180.0 / kNotes[i][0]), kNotes[i][1] * 2048 / 1193182.0};
  return tune;
}
