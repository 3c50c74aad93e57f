#!/usr/bin/env python3
"""Turns an 8 x 16 PSF console font into a C++ include for the text mode.

Usage: make_font.py FONT.psf[.gz] OUT.inc

Writes every glyph (16 bytes, one a pixel row, the top bit the left pixel)
and the font's Unicode table as (code point, glyph) pairs. The text mode picks
its 256 code page 437 glyphs from that table at compile time, so a font
lacking one of them fails the build instead of showing a wrong character.
Reads PSF 1 and PSF 2, plain or gzip-compressed.
"""

import gzip
import sys

PSF1_MAGIC = b"\x36\x04"
PSF2_MAGIC = b"\x72\xb5\x4a\x86"


def fail(message):
    sys.exit("make_font.py: " + message)


def read_psf1(data):
    mode, height = data[2], data[3]
    count = 512 if mode & 1 else 256
    glyphs = [data[4 + i * height:4 + (i + 1) * height] for i in range(count)]
    pairs = []
    if mode & 2:  # a Unicode table follows: UCS-2 words, 0xFFFF ends a glyph
        p = 4 + count * height
        for g in range(count):
            in_sequence = False
            while True:
                if p + 2 > len(data):
                    fail("the Unicode table is cut short")
                u = int.from_bytes(data[p:p + 2], "little")
                p += 2
                if u == 0xFFFF:
                    break
                if u == 0xFFFE:  # combining sequences follow; not single characters
                    in_sequence = True
                elif not in_sequence:
                    pairs.append((u, g))
    return 8, height, glyphs, pairs


def read_psf2(data):
    fields = [int.from_bytes(data[4 + 4 * i:8 + 4 * i], "little") for i in range(7)]
    _version, header, flags, count, size, height, width = fields
    glyphs = [data[header + i * size:header + (i + 1) * size] for i in range(count)]
    pairs = []
    if flags & 1:  # UTF-8 table: 0xFF ends a glyph, 0xFE starts a sequence
        p = header + count * size
        for g in range(count):
            in_sequence = False
            while True:
                if p >= len(data):
                    fail("the Unicode table is cut short")
                b = data[p]
                if b == 0xFF:
                    p += 1
                    break
                if b == 0xFE:
                    in_sequence = True
                    p += 1
                    continue
                n = 1 if b < 0x80 else 2 if b < 0xE0 else 3 if b < 0xF0 else 4
                ch = data[p:p + n].decode("utf-8")
                p += n
                if not in_sequence:
                    pairs.append((ord(ch), g))
    return width, height, glyphs, pairs


def read_font(path):
    """Width, height, glyphs and (code point, glyph) pairs of a PSF 1 or
    PSF 2 font, plain or gzip-compressed."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    if data[:2] == PSF1_MAGIC:
        return read_psf1(data)
    if data[:4] == PSF2_MAGIC:
        return read_psf2(data)
    fail(path + " is not a PSF font")


def main():
    if len(sys.argv) != 3:
        fail("usage: make_font.py FONT.psf[.gz] OUT.inc")
    width, height, glyphs, pairs = read_font(sys.argv[1])
    if (width, height) != (8, 16):
        fail("the font is %d x %d; the text mode needs 8 x 16" % (width, height))
    if not pairs:
        fail("the font has no Unicode table")

    out = ["// Made by tools/make_font.py from %s; do not edit." % sys.argv[1].split("/")[-1]]
    out.append("inline constexpr unsigned char kFontGlyphs[%d][16] = {" % len(glyphs))
    for g in glyphs:
        out.append("    {" + ", ".join("0x%02X" % b for b in g) + "},")
    out.append("};")
    out.append("inline constexpr FontCodePoint kFontCodePoints[%d] = {" % len(pairs))
    for u, g in pairs:
        out.append("    {0x%04X, %d}," % (u, g))
    out.append("};")
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
