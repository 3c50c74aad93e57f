/*
 * Converts text between UTF-8 and single code page 437 bytes, going through Unicode code points in
 * both directions.
 */
#include "core/cp437.h"

namespace cp437 {

std::string encodeUtf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // U+00E4 splits into 3 and 0x24, giving the bytes C3 A4.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

std::string fromUtf8(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    // decodeUtf8 moves i forward, which is what ends the loop. A character without a byte here
    // becomes '?', so converting back does not restore it.
    const int b = fromUnicode(decodeUtf8(utf8, i));
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return out;
}

std::string toUtf8(std::string_view bytes) {
  std::string out;
  for (char c : bytes) out += encodeUtf8(toUnicode[static_cast<unsigned char>(c)]);
  return out;
}

}  // namespace cp437
