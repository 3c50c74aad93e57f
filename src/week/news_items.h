// The 85 news items of the week's end as data: one row per item with its
// lines, its random number, its second draw, its question and its effect.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>

struct Game;

inline constexpr int kNewsItemCount = 85;

// What a line carries between its two texts.
enum class Embed { None, Drawn, Sequel };

// One screen line: a text, optionally a number and a second text after it.
struct NewsLine {
  std::string_view before;
  Embed embed = Embed::None;
  std::string_view after = {};
};

// Lines kept in place, up to the most an item has, so that the table is
// constant data: in std::vectors it was built line by line by code as the
// first item was shown (some 6 KB of the browser's download).
class NewsLines {
 public:
  static constexpr std::size_t kMost = 5;
  constexpr NewsLines() = default;
  constexpr NewsLines(std::initializer_list<NewsLine> lines) : count_(lines.size()) {
    if (lines.size() > kMost) throw "more lines than NewsLines holds";  // fails the build: the table is constexpr
    std::copy(lines.begin(), lines.end(), lines_.begin());
  }
  constexpr const NewsLine* begin() const { return lines_.data(); }
  constexpr const NewsLine* end() const { return lines_.data() + count_; }
  constexpr std::size_t size() const { return count_; }
  constexpr bool empty() const { return count_ == 0; }
  constexpr const NewsLine& front() const { return lines_[0]; }

 private:
  std::array<NewsLine, kMost> lines_{};
  std::size_t count_ = 0;
};

// An effect on the game; n is the item's drawn number (0 without a draw).
using NewsEffect = void (*)(Game& game, float n);

// N = floor(randomUnit x count) + base, drawn after a reseed.
struct NewsDraw {
  int count = 0;
  int base = 0;
};

// A second draw r = 1..count, made after a fresh reseed once the lines are
// out: r up to firstUpTo prints the first line, any other r the second.
struct NewsEnding {
  int count = 0;
  int firstUpTo = 0;
  NewsLine first;
  NewsLine second;
  NewsEffect onFirst = nullptr;
};

// A yes/no question read after the lines. Without noAccepted only a yes
// ends it; followUp is the item shown at once after a no.
struct NewsQuestion {
  NewsLines yes = {};
  NewsEffect onYes = nullptr;
  NewsLines no = {};
  NewsEffect onNo = nullptr;
  int followUp = 0;
  bool noAccepted = true;
};

struct NewsItem {
  int number;
  NewsLines lines;
  NewsDraw draw = {};
  NewsEnding ending = {};
  NewsLines afterKey = {};  // printed once a key has been pressed
  std::optional<NewsQuestion> question = {};
  NewsEffect onShow = nullptr;  // before the lines (a counter they print)
  NewsEffect effect = nullptr;  // after the lines
};

// Item h, 1..kNewsItemCount.
const NewsItem& newsItem(int h);
