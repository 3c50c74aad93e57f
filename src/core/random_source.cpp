/*
 * Each draw steps the 24-bit state; reseeding replaces its upper 16 bits.
 */
#include "core/random_source.h"

#include <cstring>

float RandomSource::randomUnit() {
  // Unsigned wrapping at 2^32 cannot disturb the 24 bits kept.
  state_ = (state_ * 16598013u + 12820163u) & 0xFFFFFFu;
  return static_cast<float>(state_ / 16777216.0);
}

void RandomSource::reseed(double secondsSinceMidnight) {
  const double widened = static_cast<float>(secondsSinceMidnight);
  std::uint64_t bits;
  std::memcpy(&bits, &widened, sizeof bits);
  // For 1.0 the words are 0x3FF0 and 0, giving 0x3FF0.
  const std::uint32_t mixed = ((bits >> 48) ^ (bits >> 32)) & 0xFFFFu;
  state_ = (state_ & 0xFFu) | (mixed << 8);
}
