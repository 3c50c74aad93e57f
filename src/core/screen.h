// The picture the console keeps of the display: 25 x 80 text cells, the
// cursor, and the 320 x 200 indexed graphics page used by the picture viewer.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;
inline constexpr int kGraphicsWidth = 320;
inline constexpr int kGraphicsHeight = 200;

// Colours are the text-mode numbers: 0 black, 1 blue, ... 7 light grey,
// 8 dark grey ... 15 white. Backgrounds are 0..7.
struct Attr {
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
  bool blink = false;
  friend bool operator==(const Attr&, const Attr&) = default;
};

struct Cell {
  unsigned char ch = ' ';
  Attr attr;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The page's pixels, row by row, all 0 until one is set. Every screen (the
// console's, each host's copies of what it shows) would otherwise carry
// 64000 bytes that only the start-up pictures use; unset, they take none.
class PagePixels {
 public:
  static constexpr std::size_t kCount = std::size_t{kGraphicsWidth} * kGraphicsHeight;

  const std::uint8_t& operator[](std::size_t i) const { return data()[i]; }
  std::uint8_t& operator[](std::size_t i) {
    if (bytes_.empty()) bytes_.assign(kCount, 0);
    return bytes_[i];
  }
  const std::uint8_t* data() const { return bytes_.empty() ? kUnset.data() : bytes_.data(); }
  const std::uint8_t* begin() const { return data(); }
  const std::uint8_t* end() const { return data() + kCount; }
  static constexpr std::size_t size() { return kCount; }

  friend bool operator==(const PagePixels& a, const PagePixels& b) {
    return a.bytes_.empty() == b.bytes_.empty() ? a.bytes_ == b.bytes_ : std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  // Never written; not const, so that it lies in .bss and not in the file.
  static inline std::array<std::uint8_t, kCount> kUnset{};
  std::vector<std::uint8_t> bytes_;
};

// 320 x 200 pixels of palette indexes and a palette of 6-bit components.
struct GraphicsPage {
  PagePixels pixels;
  std::array<std::array<std::uint8_t, 3>, 256> palette{};
};

// Cells of one row of the screen: `width` from `row`, `column` (from 1).
// A width of 0 is no cells.
struct CellSpan {
  int row = 0;
  int column = 0;
  int width = 0;
  friend bool operator==(const CellSpan&, const CellSpan&) = default;
};

// A 6-bit palette component as 8 bits, so that 63 is full brightness.
inline std::uint8_t eightBitComponent(std::uint8_t sixBit) {
  const int v = sixBit & 63;
  return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

struct Screen {
  // cells[row - 1][column - 1]
  std::array<std::array<Cell, kCols>, kRows> cells{};
  int cursorRow = 1;
  int cursorColumn = 1;  // 81 while a wrap is pending
  bool cursorVisible = false;
  // In graphics mode the page is shown and text cells that are not blank
  // are drawn over it, the way text printed on a graphics screen appears.
  bool graphicsMode = false;
  GraphicsPage graphics;

  const Cell& at(int row, int column) const { return cells[row - 1][column - 1]; }
  Cell& at(int row, int column) { return cells[row - 1][column - 1]; }
};

// A row of a screen as UTF-8 text (80 characters), and the whole screen as
// 25 such lines: what a failing screen test prints.
std::string rowText(const Screen& screen, int row);
std::string screenText(const Screen& screen);
// The text of a row from a column on, n characters long.
std::string textAt(const Screen& screen, int row, int column, int length);
