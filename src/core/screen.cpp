/*
 * Reads stretches of the stored 25 x 80 text cells back as UTF-8 lines.
 */
#include "core/screen.h"

#include "core/cp437.h"

std::string textAt(const Screen& screen, int row, int column, int length) {
  std::string bytes;
  // Rows and columns count from 1; a length reaching past column 80 gives a shorter text.
  for (int c = column; c < column + length && c <= kCols; ++c) bytes += static_cast<char>(screen.at(row, c).ch);
  return cp437::toUtf8(bytes);
}

std::string rowText(const Screen& screen, int row) { return textAt(screen, row, 1, kCols); }

std::string screenText(const Screen& screen) {
  std::string out;
  for (int r = 1; r <= kRows; ++r) out += rowText(screen, r) + "\n";
  return out;
}
