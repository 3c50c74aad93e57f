#include "platform/text_mode/vga_font.h"

#include "core/cp437.h"

namespace vgafont {

namespace {

struct FontCodePoint {
  char32_t codePoint;
  int glyph;
};

#include "vga_font_data.inc"

constexpr int glyphFor(char32_t cp) {
  for (const FontCodePoint& p : kFontCodePoints)
    if (p.codePoint == cp) return p.glyph;
  return -1;
}

// Each byte's glyph through the code point the game gives that byte, so the
// font's own order does not matter.
constexpr std::array<Glyph, 256> buildTable() {
  std::array<Glyph, 256> table{};
  for (int b = 0; b < 256; ++b) {
    const int g = glyphFor(cp437::toUnicode[static_cast<std::size_t>(b)]);
    if (g < 0) throw "the font has no glyph for a code page 437 character";
    for (int row = 0; row < kGlyphHeight; ++row) table[static_cast<std::size_t>(b)][static_cast<std::size_t>(row)] = kFontGlyphs[g][row];
  }
  return table;
}

constexpr std::array<Glyph, 256> kTable = buildTable();

}  // namespace

const Glyph& glyph(unsigned char ch) { return kTable[ch]; }

}  // namespace vgafont
