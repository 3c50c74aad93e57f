// Keys a player might press, weighted towards moving about and choosing.
#pragma once

#include <random>
#include <string>

#include "core/console.h"

class RandomPlayer {
 public:
  RandomPlayer(unsigned seed, int budget) : rng_(seed), budget_(budget) {}

  // "" once the budget of keys is spent.
  std::string next() {
    if (budget_-- <= 0) return "";
    const int roll = static_cast<int>(rng_() % 100);
    if (roll < 16) return std::string(key::Up);
    if (roll < 34) return std::string(key::Down);
    if (roll < 40) return std::string(key::Left);
    if (roll < 46) return std::string(key::Right);
    if (roll < 72) return std::string(key::Enter);
    if (roll < 75) return std::string(key::Esc);
    static const char kTyped[] = "kkkkeeeKEoOpPaA0123456789-.,\" x\b";
    return std::string(1, kTyped[rng_() % (sizeof kTyped - 1)]);
  }

 private:
  std::mt19937 rng_;
  int budget_;
};
