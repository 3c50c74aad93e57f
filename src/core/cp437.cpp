/*
 * Run-time conversion between UTF-8 and code page 437, plus the escaping of text for a terminal.
 * Both conversions go through the header's table one character at a time, while printable works on
 * UTF-8 alone and never consults it.
 */
#include "core/cp437.h"

namespace cp437 {

std::string encodeUtf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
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
    // decodeUtf8 advances i itself, by one byte on a malformed sequence, so the loop always ends;
    // its 0xFFFD has no byte here and becomes '?'.
    const int b = fromUnicode(decodeUtf8(utf8, i));
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return out;
}

std::string toUtf8(std::string_view bytes) {
  std::string out;
  // Bytes below 0x20 come out as glyphs, so 0x0A gives U+25D9, not a newline, and fromUtf8 does
  // not turn it back. The cast keeps bytes from 0x80 up from indexing negatively.
  for (char c : bytes) out += encodeUtf8(toUnicode[static_cast<unsigned char>(c)]);
  return out;
}

}  // namespace cp437

std::string printable(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t length = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    bool whole = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; whole && k < length; ++k) whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    const bool control = c < 0x20 || c == 0x7F || (c == 0xC2 && whole && static_cast<unsigned char>(text[i + 1]) < 0xA0);
    if (whole && !control) {
      out.append(text.substr(i, length));
      i += length - 1;
    } else if (c == 0x1B) {
      out += "\\e";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      // Only this one byte is escaped and the next is judged afresh: C2 9B, a C1 control, becomes
      // \xC2\x9B.
      out += "\\x";
      out += "0123456789ABCDEF"[c >> 4];
      out += "0123456789ABCDEF"[c & 15];
    }
  }
  return out;
}
