// Fixture for the policy screens: keys fed one at a time, the screen kept
// as the player saw it before each key, and a mark that only a full
// redraw wipes.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "screen_test.h"

class PolicyTest : public ScreenTest {
 protected:
  struct Step {
    std::string_view key;
    bool markFirst = false;  // put the mark on the screen before this key
  };

  PolicyTest() {
    host.setPresentCheck([this](const Screen& s) { seen.push_back(s); });
  }

  void script(std::vector<Step> steps) {
    steps_.assign(steps.begin(), steps.end());
    host.setKeySource([this]() -> std::string {
      if (steps_.empty()) return "";
      const Step step = steps_.front();
      steps_.pop_front();
      if (step.markFirst) {
        console().locate(kMarkRow, 1);
        console().printText("#", LineEnd::Semicolon);
      }
      return std::string(step.key);
    });
  }

  bool markStands() const { return screen().at(kMarkRow, 1).ch == '#'; }

  // The screen shown while the n-th key (from 0) was awaited.
  const Screen& before(std::size_t n) const { return seen.at(n); }

  static constexpr int kMarkRow = 24;
  std::vector<Screen> seen;

 private:
  std::deque<Step> steps_;
};

// A row of blanks from a column to the end of the row.
inline bool blankFrom(const Screen& s, int row, int column) {
  for (int c = column; c <= kCols; ++c)
    if (s.at(row, c).ch != ' ') return false;
  return true;
}
