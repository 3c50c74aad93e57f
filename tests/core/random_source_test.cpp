/*
 * Checks draws against the recurrence s * 16598013 + 12820163 modulo 2^24, checks that a reseed
 * replaces the upper two bytes of the state and keeps the low one, and checks the range of draws
 * scaled to whole numbers.
 */
#include "core/random_source.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(RandomSource, FollowsTheGeneratorFromItsStartState) {
  RandomSource r;
  std::uint32_t s = 327680;
  for (int i = 0; i < 5; ++i) {
    s = (s * 16598013ull + 12820163ull) % (1u << 24);
    EXPECT_FLOAT_EQ(r.randomUnit(), static_cast<float>(s / 16777216.0));
    EXPECT_EQ(r.state(), s);
  }
}

TEST(RandomSource, ReseedKeepsTheLowByteSoDrawsInTheSameHundredthDiffer) {
  RandomSource r;
  r.reseed(43200.25);
  const float first = r.randomUnit();
  // The draw above has moved the low byte on and this reseed keeps it, so equal times still give
  // different states.
  r.reseed(43200.25);
  const float second = r.randomUnit();
  EXPECT_NE(first, second);
}

TEST(RandomSource, ReseedMixesTheTopWordsOfTheWidenedTime) {
  RandomSource r;
  r.setState(0xABCDEF);
  r.reseed(43200.25);
  // 43200.25f widened is 0x40E5180800000000: 0x40E5 ^ 0x1808 = 0x58ED.
  EXPECT_EQ(r.state(), 0x58EDEFu);
}

TEST(RandomSource, WholeNumbersStayInRange) {
  RandomSource r;
  for (int i = 0; i < 20000; ++i) {
    if (i % 7 == 0) r.reseed(i * 0.01);
    const int of15 = static_cast<int>(std::floor(r.randomUnit() * 15)) + 1;
    const int of85 = static_cast<int>(std::floor(r.randomUnit() * 85)) + 1;
    ASSERT_GE(of15, 1);
    ASSERT_LE(of15, 15);
    ASSERT_GE(of85, 1);
    ASSERT_LE(of85, 85);
  }
}

}  // namespace
