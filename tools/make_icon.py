#!/usr/bin/env python3
"""Turns the launcher's icon (an 8-bit RGB PNG) into a C++ include, so the
window shows the same icon in the task bar and the window list.

Usage: make_icon.py ICON.png OUT.inc

The PNG is read here rather than with an image library so that the build
needs none: Python's zlib is enough for the plain PNGs make_pictures.py
writes, and anything else fails the build.
"""

import struct
import sys
import zlib


def fail(message):
    sys.exit("make_icon.py: " + message)


def read_png(path):
    """Width, height and the rows of an 8-bit RGB, non-interlaced PNG, each
    row as bytes r, g, b, r, g, b, ..."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(path + " is not a PNG")
    p, idat, header = 8, b"", None
    while p < len(data):
        length, kind = struct.unpack(">I4s", data[p:p + 8])
        body = data[p + 8:p + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        p += 12 + length
    if header is None:
        fail(path + " has no header")
    width, height, depth, colour, _, _, interlace = header
    if (depth, colour, interlace) != (8, 2, 0):
        fail(path + " is not an 8-bit RGB PNG without interlacing")
    raw = zlib.decompress(idat)
    stride = 3 * width
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - 3] if i >= 3 else 0
            up = previous[i]
            corner = previous[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                guess = left + up - corner
                near = min((abs(guess - left), 0, left), (abs(guess - up), 1, up), (abs(guess - corner), 2, corner))
                line[i] = (line[i] + near[2]) & 255
            elif kind != 0:
                fail("unknown PNG filter %d" % kind)
        rows.append(bytes(line))
        previous = line
    return width, height, rows


def main():
    if len(sys.argv) != 3:
        fail("usage: make_icon.py ICON.png OUT.inc")
    width, height, rows = read_png(sys.argv[1])
    pixels = b"".join(rows)
    out = ["// Made by tools/make_icon.py from %s; do not edit." % sys.argv[1].split("/")[-1],
           "inline constexpr int kIconWidth = %d;" % width,
           "inline constexpr int kIconHeight = %d;" % height,
           "inline constexpr unsigned char kIconRgb[%d] = {" % len(pixels)]
    for i in range(0, len(pixels), 24):
        out.append("    " + ", ".join("0x%02X" % b for b in pixels[i:i + 24]) + ",")
    out.append("};")
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
