"""The start-up pictures as a player sees them in a real terminal: xterm
started as a VT340, which speaks sixel graphics, on a private X server. The
screenshot of the first picture is held pixel by pixel against the PCX file
itself, scaled by the whole number the game chose; leaving the pictures
must take every pixel away."""

import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from tmux_harness import check, main  # noqa: E402
from window_harness import WindowGame  # noqa: E402

PICTURE = os.path.join(HERE, "..", "..", "assets", "aloku2.pcx")
TITLE = "Valtakoura II"  # what the harness looks for; xterm is given it


def xterm(binary, env=None):
    return WindowGame("xterm", "-ti", "vt340", "-fa", "DejaVu Sans Mono",
                      "-fs", "14", "-b", "0", "-bw", "0", "-bg", "black", "-fg", "grey", "-geometry", "80x25+0+0", "-T", TITLE, "-e", os.path.abspath(binary), env=env)


def pcx_pixels(path):
    """(width, height, RGB bytes) of the picture, as ImageMagick reads it."""
    ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    # One blank ends the header; the pixels may begin with a blank byte.
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", ppm)
    return int(header[1]), int(header[2]), ppm[header.end():]


LIT = re.compile(rb"[\x0d-\xff]")  # a channel brighter than 12


def picture_box(shot):
    """The bounding box (left, top, right, bottom) of what is not black."""
    xs, ys = [], []
    for y in range(shot.height):
        row = shot.rgb[3 * y * shot.width:3 * (y + 1) * shot.width]
        first = LIT.search(row)
        if first:
            last = LIT.search(row[::-1])
            ys.append(y)
            xs += [first.start() // 3, (len(row) - 1 - last.start()) // 3]
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1) if xs else None


def share_close(shot, box, pcx, distance):
    """How many of the picture's pixels stand in the screenshot within a
    colour distance, each pixel read at the middle of its scaled square."""
    width, height, rgb = pcx
    left, top, right, _ = box
    scale = (right - left) // width
    close = 0
    for y in range(height):
        for x in range(width):
            want = rgb[3 * (y * width + x):3 * (y * width + x) + 3]
            got = shot.pixel(left + x * scale + scale // 2, top + y * scale + scale // 2)
            close += max(abs(a - b) for a, b in zip(want, got)) <= distance
    return close / (width * height)


def first_picture_shown(shot, pcx):
    box = picture_box(shot)
    return box is not None and box[2] - box[0] >= 320 and share_close(shot, box, pcx, 12) >= 0.95


def sixel_picture_pixel_for_pixel(binary):
    pcx = pcx_pixels(PICTURE)
    with xterm(binary) as g:
        shot = g.wait_until(lambda s: first_picture_shown(s, pcx), "the first picture, pixel for pixel")
        left, top, right, bottom = picture_box(shot)
        width, height = right - left, bottom - top
        check(width % 320 == 0 and width * 200 == height * 320,
              f"the picture is {width} x {height} pixels, not 320 x 200 scaled by a whole number")
        # Its own colours: the game keeps six bits of each of the file's
        # eight, and the terminal takes them in percent.
        exact = share_close(shot, (left, top, right, bottom), pcx, 6)
        check(exact >= 0.99, f"only {exact:.4f} of the pixels within 6 of their colour")
        # A larger window: the picture again, at the larger whole scale
        # it now has room for.
        g.x("xdotool", "windowsize", g.window, str(width * 2), str(height * 2))
        shot = g.wait_until(lambda s: first_picture_shown(s, pcx) and picture_box(s)[2] - picture_box(s)[0] > width,
                            "the first picture, larger")
        left, top, right, bottom = picture_box(shot)
        check((right - left) % 320 == 0 and (right - left) * 200 == (bottom - top) * 320,
              f"after the resize the picture is {right - left} x {bottom - top} pixels")
        g.keys("x")
        g.wait_until(lambda s: lit_share(s) > 0.2 and not first_picture_shown(s, pcx), "the second picture")
        g.keys("x")
        # The title screen: text on black, and no pixel of a picture left.
        g.wait_until(lambda s: lit_share(s) < 0.1, "the pictures to go")


BRIGHT = bytes(1 if v > 40 else 0 for v in range(256))


def lit_share(shot):
    """The share of the window's pixels with a channel brighter than 40."""
    flags = shot.rgb.translate(BRIGHT)
    lit = 0
    for channel in range(3):
        lit |= int.from_bytes(flags[channel::3], "big")
    return lit.bit_count() / (shot.width * shot.height)


TESTS = {f.__name__: f for f in [sixel_picture_pixel_for_pixel]}

if __name__ == "__main__":
    main(TESTS)
