#!/usr/bin/env python3
"""Draws the two start-up pictures and writes them as 256-colour PCX files,
and the launcher's icon, cut from the title picture, as PNG files.

  python3 tools/make_pictures.py [output directory, default assets/]

aloku2.pcx is a winter evening on a frozen lake; aloku.pcx is the title
picture under the northern lights; valtakoura-48.png and valtakoura-256.png
are its gold "II" on the aurora. Everything that should drift in the
colour shift uses palette entries 1..189; the title letters use 190 and up,
which the shift never touches, so they stay while the sky goes.
"""
import math
import os
import random
import struct
import sys

from make_icon import area_sampled, encode_png  # one scaler and PNG writer for every icon

W, H = 320, 200

# 4 x 4 ordered dither, so that gradients between palette steps look smooth.
BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def dither(x, y, value):
    """A fractional palette position to a whole one, ordered-dithered."""
    return int(math.floor(value + (BAYER[y & 3][x & 3] + 0.5) / 16.0))


def ramp(palette, first, count, stops):
    """Fills count entries from first with a gradient through (t, rgb) stops."""
    for i in range(count):
        t = i / max(1, count - 1)
        for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
            if t0 <= t <= t1:
                f = 0 if t1 == t0 else (t - t0) / (t1 - t0)
                palette[first + i] = tuple(round(a + (b - a) * f) for a, b in zip(c0, c1))
                break


def encode_pcx(pixels, palette):
    """A standard version-5 PCX: one 8-bit plane, run-length rows, palette at the end."""
    header = bytearray(128)
    header[0:4] = bytes([10, 5, 1, 8])
    struct.pack_into("<HHHHHH", header, 4, 0, 0, W - 1, H - 1, 72, 72)
    header[65] = 1
    struct.pack_into("<HH", header, 66, W, 1)
    out = bytearray(header)
    for y in range(H):
        row = pixels[y * W:(y + 1) * W]
        x = 0
        while x < W:
            run = 1
            while x + run < W and run < 63 and row[x + run] == row[x]:
                run += 1
            if run > 1 or row[x] >= 192:
                out += bytes([192 + run, row[x]])
            else:
                out.append(row[x])
            x += run
    out.append(12)
    for rgb in palette:
        out += bytes(rgb)
    return bytes(out)


def icon(pixels, palette, left, top, side, size):
    """A square of the picture, side pixels wide, scaled to size by averaging
    the picture's pixels under each icon pixel (area sampling)."""
    return area_sampled(lambda x, y: palette[pixels[(top + y) * W + left + x]], side, size)


# 5 x 7 capitals for the title texts.
FONT = {
    "A": [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "F": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "],
    "I": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"],
    "K": ["#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"],
    "L": ["#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"],
    "M": ["#   #", "## ##", "# # #", "#   #", "#   #", "#   #", "#   #"],
    "O": [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "P": ["#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "],
    "R": ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    "S": [" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    "U": ["#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "V": ["#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "],
    "1": ["  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "9": [" ### ", "#   #", "#   #", " ####", "    #", "    #", " ### "],
    " ": ["     "] * 7,
}


def text_width(text, scale):
    return len(text) * 6 * scale - scale


def draw_text(pixels, text, left, top, scale, colour_of):
    """colour_of(x, y, row_in_glyph) gives the palette index of a lit pixel."""
    for n, ch in enumerate(text):
        glyph = FONT[ch]
        for gy, line in enumerate(glyph):
            for gx, mark in enumerate(line):
                if mark != "#":
                    continue
                for dy in range(scale):
                    for dx in range(scale):
                        x = left + (n * 6 + gx) * scale + dx
                        y = top + gy * scale + dy
                        if 0 <= x < W and 0 <= y < H:
                            pixels[y * W + x] = colour_of(x, y, gy * scale + dy)


def lake_picture():
    """A winter evening: sunset sky, spruce forest, frozen lake, a red cottage."""
    rnd = random.Random(1999)
    pal = [(0, 0, 0)] * 256
    SKY, SKY_N = 1, 64          # night blue to sunset orange
    ICE, ICE_N = 65, 40         # the frozen lake, reflecting the sky
    SNOW, SNOW_N = 105, 40      # shaded snow
    SPRUCE, SPRUCE_N = 145, 16  # forest silhouettes, far to near
    SUN, SUN_N = 161, 20        # the sun and its glow
    RED = 181                   # cottage: 181 wall, 182 dark wall, 183 window, 184 door
    ramp(pal, SKY, SKY_N, [(0, (10, 16, 60)), (0.45, (60, 70, 150)), (0.75, (200, 120, 150)), (1, (255, 170, 90))])
    ramp(pal, ICE, ICE_N, [(0, (40, 60, 110)), (0.6, (150, 150, 190)), (1, (230, 190, 170))])
    ramp(pal, SNOW, SNOW_N, [(0, (90, 100, 150)), (0.5, (190, 195, 230)), (1, (255, 250, 250))])
    ramp(pal, SPRUCE, SPRUCE_N, [(0, (40, 50, 80)), (1, (5, 25, 15))])
    ramp(pal, SUN, SUN_N, [(0, (255, 180, 90)), (1, (255, 250, 210))])
    pal[RED:RED + 4] = [(170, 30, 30), (110, 15, 20), (255, 220, 120), (60, 30, 20)]
    pal[190] = (255, 255, 255)  # stars
    pal[191] = (250, 250, 255)  # window frames and corners

    horizon = 112
    shore = 168
    sun_x, sun_y, sun_r = 232, 104, 13
    px = bytearray(W * H)

    # Sky, with the sun's glow.
    for y in range(horizon):
        for x in range(W):
            v = y / (horizon - 1) * (SKY_N - 1)
            d = math.hypot(x - sun_x, (y - sun_y) * 1.3)
            v += max(0.0, 18 - d * 0.25)
            px[y * W + x] = SKY + min(SKY_N - 1, dither(x, y, v))
            if d < sun_r:
                px[y * W + x] = SUN + min(SUN_N - 1, dither(x, y, (1 - d / sun_r) * (SUN_N - 1)))
    for _ in range(70):
        x, y = rnd.randrange(W), rnd.randrange(45)
        px[y * W + x] = 190

    # Ice: the sky upside down, paler, with the sun's path on it.
    for y in range(horizon, shore):
        depth = (y - horizon) / (shore - horizon)
        for x in range(W):
            v = (1 - depth) * (ICE_N - 1) * 0.9 + 2 * math.sin(x * 0.07 + y * 0.9)
            if abs(x - sun_x) < 6 + depth * 30 and rnd.random() < 0.6 - depth * 0.5:
                v = ICE_N - 1
            px[y * W + x] = ICE + max(0, min(ICE_N - 1, dither(x, y, v)))

    # Spruce forest along the far shore: two rows of triangles.
    def spruce(cx, base, height, shade):
        for y in range(base - height, base + 1):
            half = (y - (base - height)) * 0.32 + (1.5 if (y - base) % 4 == 0 else 0)
            for x in range(int(cx - half), int(cx + half) + 1):
                if 0 <= x < W and 0 <= y < H:
                    px[y * W + x] = SPRUCE + shade
    for x in range(-4, W + 4, 5):
        spruce(x + rnd.randrange(3), horizon + 1, 8 + rnd.randrange(10), 3 + rnd.randrange(3))
    for x in range(-4, W + 4, 9):
        if 150 < x < 200:
            continue
        spruce(x + rnd.randrange(5), horizon + 3, 14 + rnd.randrange(14), 8 + rnd.randrange(6))
    for y in range(horizon, horizon + 4):
        for x in range(W):
            if px[y * W + x] < SPRUCE:
                px[y * W + x] = SPRUCE + 1

    # Snowy foreground in gentle drifts.
    for x in range(W):
        top = shore + int(4 * math.sin(x * 0.03) + 3 * math.sin(x * 0.11 + 1))
        for y in range(top, H):
            light = (y - top) / (H - top + 1)
            v = (SNOW_N - 1) * (0.45 + 0.55 * light) - 6 * max(0.0, 1 - (x - 40) / 200.0) * (1 - light)
            px[y * W + x] = SNOW + max(0, min(SNOW_N - 1, dither(x, y, v)))

    # A red cottage with a snowy roof and a lit window.
    cx, cy, cw, ch = 38, 158, 46, 22
    for y in range(cy, cy + ch):
        for x in range(cx, cx + cw):
            px[y * W + x] = RED if (y - cy) % 4 else RED + 1
    for y in range(cy - 14, cy):
        inset = (cy - y) * 1.7
        for x in range(int(cx - 4 + inset), int(cx + cw + 4 - inset)):
            px[y * W + x] = SNOW + SNOW_N - 1 - (cy - y) // 4
    for y in range(cy + 5, cy + 13):
        for x in range(cx + 8, cx + 18):
            edge = y in (cy + 5, cy + 12) or x in (cx + 8, cx + 17, cx + 12)
            px[y * W + x] = 191 if edge else RED + 2
    for y in range(cy + 6, cy + ch):
        for x in range(cx + 28, cx + 36):
            px[y * W + x] = RED + 3
    for y in range(cy, cy + ch):
        for x in (cx, cx + cw - 1):
            px[y * W + x] = 191
    # A chimney, and its smoke rising into the sky.
    for y in range(cy - 16, cy - 6):
        for x in range(cx + 32, cx + 37):
            px[y * W + x] = RED + 1 if y > cy - 15 else SNOW + SNOW_N - 1
    for i in range(60):
        sx = int(cx + 34 + i * 0.6 + 3 * math.sin(i * 0.3))
        sy = cy - 17 - i
        for dx in range(-(1 + i // 12), 2 + i // 12):
            if 0 <= sx + dx < W and 0 <= sy < H and rnd.random() < 0.7:
                px[sy * W + sx + dx] = SNOW + 20 + i // 6
    return px, pal


def title_picture():
    """The title in gold over aurora bands; the aurora drifts, the title stays."""
    pal = [(0, 0, 0)] * 256
    AUR, AUR_N = 1, 189          # the whole shifted range: sky and aurora
    GOLD, GOLD_N = 192, 32       # the title letters
    ramp(pal, AUR, AUR_N, [(0, (0, 0, 30)), (0.25, (20, 20, 80)), (0.5, (30, 160, 110)),
                           (0.75, (120, 255, 170)), (0.9, (200, 120, 230)), (1, (255, 220, 255))])
    ramp(pal, GOLD, GOLD_N, [(0, (255, 250, 180)), (0.5, (250, 200, 40)), (1, (150, 80, 0))])
    pal[190] = (20, 10, 0)       # the letters' shadow
    pal[191] = (255, 255, 255)   # the small print
    pal[230] = (0, 53, 128)      # flag blue
    pal[231] = (255, 255, 255)   # flag white

    px = bytearray(W * H)
    for y in range(H):
        for x in range(W):
            band = 0.0
            for k, (amp, freq, phase, centre) in enumerate(
                    [(14, 0.021, 0.0, 60), (10, 0.034, 2.0, 85), (8, 0.05, 4.0, 140)]):
                c = centre + amp * math.sin(x * freq + phase) + 5 * math.sin(x * 0.11 + k)
                band += math.exp(-((y - c) / (10 + 4 * k)) ** 2) * (1.0 - 0.25 * k)
            sky = (1 - y / H) * 40
            v = min(AUR_N - 1, sky + band * 140)
            px[y * W + x] = AUR + dither(x, y, v)

    title1, title2 = "VALTAKOURA", "II"
    scale = 5
    top = 50
    left = (W - text_width(title1, scale)) // 2
    gold = lambda x, y, gy: GOLD + min(GOLD_N - 1, gy * GOLD_N // (7 * scale))
    draw_text(px, title1, left + 2, top + 2, scale, lambda x, y, gy: 190)
    draw_text(px, title1, left, top, scale, gold)
    left2 = (W - text_width(title2, 7)) // 2
    draw_text(px, title2, left2 + 2, top + 45 + 2, 7, lambda x, y, gy: 190)
    draw_text(px, title2, left2, top + 45, 7, lambda x, y, gy: GOLD + min(GOLD_N - 1, gy * GOLD_N // 49))
    small = "RIMPSU SOFT 1999"
    draw_text(px, small, (W - text_width(small, 1)) // 2, 186, 1, lambda x, y, gy: 191)

    # A small flag in the corner.
    for y in range(8, 30):
        for x in range(8, 41):
            cross = 17 <= x < 23 or 16 <= y < 22
            px[y * W + x] = 230 if cross else 231
    return px, pal


# left, top and side of the icon's square in the title picture.
ICON_SQUARE = (116, 88, 88)


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "assets")
    os.makedirs(out_dir, exist_ok=True)
    title = title_picture()
    for name, (pixels, palette) in (("aloku2.pcx", lake_picture()), ("aloku.pcx", title)):
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(encode_pcx(pixels, palette))
    # The icon: the square around the title's "II", as the player sees it
    # before the colours drift.
    for size in (48, 256):
        with open(os.path.join(out_dir, f"valtakoura-{size}.png"), "wb") as f:
            f.write(encode_png(icon(*title, *ICON_SQUARE, size)))


if __name__ == "__main__":
    main()
