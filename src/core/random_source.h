// The game's random generator: a 24-bit linear congruential state that is
// reseeded from the time of day right before most draws.
#pragma once

#include <cstdint>

class RandomSource {
 public:
  static constexpr std::uint32_t kInitialState = 327680;

  // Advances the state; a value in [0, 1) with steps of 2^-24.
  float randomUnit();
  // Puts the time of day (seconds since midnight, taken as a single) into
  // bits 8..23 of the state; the low 8 bits carry over from the last draw.
  void reseed(double secondsSinceMidnight);

  std::uint32_t state() const { return state_; }
  void setState(std::uint32_t s) { state_ = s & 0xFFFFFF; }

 private:
  std::uint32_t state_ = kInitialState;
};
