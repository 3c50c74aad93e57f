#!/usr/bin/env python3
"""Turns the launcher's icon (an 8-bit RGB PNG) into a C++ include, so the
window shows the same icon in the task bar and the window list; or into
the web page's icons at the sizes an installed page asks for.

Usage: make_icon.py ICON.png OUT.inc
       make_icon.py ICON.png OUT.png SIZE [--maskable]

A maskable icon is cut to a circle or a rounded square by the phone: the
picture shrinks into the circle that is always kept (four fifths of the
side across), fading at its border into the colour of its bottom row,
which fills the rest.

The PNG is read and written here rather than with an image library so that
the build needs none: Python's zlib is enough for the plain PNGs
make_pictures.py writes, and anything else fails the build.
"""

import math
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


def area_sampled(colour_at, side, size):
    """A side x side picture, colour_at(x, y) giving (r, g, b), at size x
    size pixels, each the average of the picture's pixels under it (area
    sampling)."""
    rows = []
    for iy in range(size):
        y0, y1 = iy * side / size, (iy + 1) * side / size
        row = []
        for ix in range(size):
            x0, x1 = ix * side / size, (ix + 1) * side / size
            total, acc = 0.0, [0.0, 0.0, 0.0]
            for y in range(int(y0), math.ceil(y1)):
                wy = min(y1, y + 1) - max(y0, y)
                for x in range(int(x0), math.ceil(x1)):
                    w = wy * (min(x1, x + 1) - max(x0, x))
                    c = colour_at(x, y)
                    for k in range(3):
                        acc[k] += w * c[k]
                    total += w
            row.append(tuple(round(a / total) for a in acc))
        rows.append(row)
    return rows


def scaled(width, height, rows, size, side):
    """The square picture at side x side pixels, centred in a size x size
    square; None where it leaves the square empty."""
    if width != height:
        fail("the icon is not square")
    picture = area_sampled(lambda x, y: rows[y][3 * x:3 * x + 3], width, side)
    offset = (size - side) // 2
    blank = [None] * size
    return ([blank] * offset + [[None] * offset + line + [None] * (size - side - offset) for line in picture]
            + [blank] * (size - side - offset))


def ground_colour(width, height, rows):
    """The mean colour of the picture's bottom row: the night sky under the
    lights, in the title picture's icon."""
    return tuple(round(sum(rows[height - 1][3 * x + k] for x in range(width)) / width) for k in range(3))


def filtered(line, previous):
    """The row in the PNG filter that leaves the smallest bytes (libpng's
    rule of thumb): smooth skies pack to a third of the unfiltered size."""
    best = None
    for kind in range(5):
        out = bytearray([kind])
        for i, value in enumerate(line):
            left = line[i - 3] if i >= 3 else 0
            up = previous[i]
            corner = previous[i - 3] if i >= 3 else 0
            if kind == 0:
                guess = 0
            elif kind == 1:
                guess = left
            elif kind == 2:
                guess = up
            elif kind == 3:
                guess = (left + up) // 2
            else:
                p = left + up - corner
                guess = min((abs(p - left), 0, left), (abs(p - up), 1, up), (abs(p - corner), 2, corner))[2]
            out.append((value - guess) & 255)
        cost = sum(b if b < 128 else 256 - b for b in out[1:])
        if best is None or cost < best[0]:
            best = (cost, bytes(out))
    return best[1]


def encode_png(rgb_rows):
    """An 8-bit RGB PNG of rows of (r, g, b)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    height, width = len(rgb_rows), len(rgb_rows[0])
    lines = [bytes(c for px in row for c in px) for row in rgb_rows]
    raw = b"".join(filtered(line, lines[y - 1] if y else bytes(len(line))) for y, line in enumerate(lines))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# The picture's side in a maskable icon: its corners inside the circle
# kept, 0.8 of the side across, with a margin (0.8 / sqrt 2 is the most).
MASKABLE_SIDE = 0.55


# How far into the picture, as a share of its side, it fades into the
# colour around it, so that no square edge shows in the icon.
FADE = 0.06


def blended(square, size, side, fill):
    """The square with the picture's border faded into fill."""
    offset = (size - side) / 2
    out = []
    for oy, line in enumerate(square):
        row = []
        for ox, px in enumerate(line):
            if px is None:
                row.append(fill)
                continue
            # 0 at the picture's edge, 1 from FADE inside it on.
            inside = min(ox + 0.5 - offset, oy + 0.5 - offset, offset + side - ox - 0.5, offset + side - oy - 0.5)
            t = min(1.0, inside / (FADE * side))
            t = t * t * (3 - 2 * t)
            row.append(tuple(round(f + (p - f) * t) for p, f in zip(px, fill)))
        out.append(row)
    return out


def write_png(source, out, size, maskable):
    width, height, rows = read_png(source)
    side = round(size * MASKABLE_SIDE) if maskable else size
    square = scaled(width, height, rows, size, side)
    if maskable:
        square = blended(square, size, side, ground_colour(width, height, rows))
    with open(out, "wb") as f:
        f.write(encode_png(square))


def write_include(source, out_path):
    width, height, rows = read_png(source)
    pixels = b"".join(rows)
    out = ["// Made by tools/make_icon.py from %s; do not edit." % source.split("/")[-1],
           "inline constexpr int kIconWidth = %d;" % width,
           "inline constexpr int kIconHeight = %d;" % height,
           "inline constexpr unsigned char kIconRgb[%d] = {" % len(pixels)]
    for i in range(0, len(pixels), 24):
        out.append("    " + ", ".join("0x%02X" % b for b in pixels[i:i + 24]) + ",")
    out.append("};")
    with open(out_path, "w") as f:
        f.write("\n".join(out) + "\n")


def main():
    args = sys.argv[1:]
    if len(args) == 2 and args[1].endswith(".inc"):
        write_include(*args)
    elif len(args) in (3, 4) and args[1].endswith(".png") and args[2].isdigit() and args[3:] in ([], ["--maskable"]):
        write_png(args[0], args[1], int(args[2]), args[3:] == ["--maskable"])
    else:
        fail("usage: make_icon.py ICON.png OUT.inc, or make_icon.py ICON.png OUT.png SIZE [--maskable]")


if __name__ == "__main__":
    main()
