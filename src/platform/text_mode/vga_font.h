// The VGA's 8 x 16 text-mode font: one glyph for each code page 437 byte,
// taken from a console font at build time.
#pragma once

#include <array>
#include <cstdint>

namespace vgafont {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;

// Sixteen pixel rows, top first; in each the top bit is the left pixel.
using Glyph = std::array<std::uint8_t, kGlyphHeight>;

const Glyph& glyph(unsigned char ch);
// Whether pixel (x, y) of the character's glyph is set.
inline bool lit(unsigned char ch, int x, int y) { return (glyph(ch)[static_cast<std::size_t>(y)] >> (7 - x)) & 1; }

}  // namespace vgafont
