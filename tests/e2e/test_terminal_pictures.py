"""The start-up pictures in real graphics terminals on a private X server:
kitty (its graphics protocol), mlterm, Konsole and xterm (sixel graphics).

Each picture is read back from a screenshot pixel for pixel at the whole
number the game scaled it by: the lake, then the title picture during
the colour shift and after it. The picture's raster is drawn whole (its
border black) and round it the terminal's own background stays. A resize
during the shift moves the next frame to the window as it is then, and
no old image is left behind; after the pictures comes the title screen
in the text mode's colours."""

import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from tmux_harness import E2EFailure, check, main, stretched  # noqa: E402
from terminal_harness import (BLACK, LAKE, SHIFT_ROUNDS, TITLE_PICTURE, TerminalCannotStart,  # noqa: E402
                              TerminalGame, find_picture, raster_box, wrong_pixels)

# Sixel colours are given in percent: a channel may come back 2 off.
TOLERANCE = 3
EVERY_ROUND = range(SHIFT_ROUNDS + 1)
GREEN = (0, 170, 0)  # the title menu's highlight
DARK_GREY = (85, 85, 85)  # the other items


def save(shot, what):
    """The screenshot as a PNG beside the test's temporary files, for the
    failure message."""
    path = os.path.join(tempfile.gettempdir(), f"valtakoura-{what.replace(' ', '-')}.png")
    ppm = b"P6 %d %d 255\n" % (shot.width, shot.height) + shot.rgb
    subprocess.run(["convert", "ppm:-", path], input=ppm, check=False)
    return path


def wait_for_picture(g, picture, what, rounds=(0,), accept=lambda found: True, timeout=10):
    deadline = time.monotonic() + stretched(timeout)
    while True:
        shot = g.shot()
        found = find_picture(shot, picture, g.background, rounds)
        if found is not None and accept(found):
            return shot, found
        if time.monotonic() > deadline or g.game.poll() is not None:
            seen = f"a picture at {found.box()} in round {found.rounds}" if found else "no picture"
            raise E2EFailure(f"{g.terminal}: timed out waiting for {what}: {seen}, everything but the background in "
                             f"{raster_box(shot, g.background)}; the window is in {save(shot, g.terminal + ' ' + what)}")
        time.sleep(0.02)


def settled(g, picture, found, what, rounds=(0,)):
    """The picture a moment after it was found, once the terminal has
    finished drawing it (a sixel image shows band by band): in the same
    place and round."""
    time.sleep(stretched(0.3))
    shot = g.shot()
    again = find_picture(shot, picture, g.background, rounds)
    if again is None or again.raster != found.raster or again.rounds != found.rounds:
        raise E2EFailure(f"{g.terminal}: {what} did not stay: everything but the background is in "
                         f"{raster_box(shot, g.background)} where it was in {found.raster}; the window is in "
                         f"{save(shot, g.terminal + ' ' + what)}")
    return shot, again


def check_exact(g, picture, found, what, rounds=(0,)):
    """The picture pixel for pixel once drawn, its raster black round it."""
    shot, found = settled(g, picture, found, what, rounds)
    wrong, border = wrong_pixels(shot, picture, found, TOLERANCE)
    # Against a background of their own, the rows of the raster above and
    # below the picture show (the page never fills whole cells).
    framed = g.background == BLACK or (found.raster[1] < found.top and found.raster[3] > found.box()[3])
    where = save(shot, f"{g.terminal} {what}") if wrong or border or not framed else ""
    check(framed, f"{g.terminal}: no black rows of the raster above and below {what} (the picture at {found.box()}, "
                  f"all but the background in {found.raster}); the window is in {where}")
    check(not wrong, f"{g.terminal}: {len(wrong)} pixels of {what} are not the picture's, the first at {wrong[:3]} "
                     f"(scale {found.scale}, at {found.box()}); the window is in {where}")
    check(not border, f"{g.terminal}: {len(border)} pixels of {what}'s raster round it are not black, the first at "
                      f"{border[:3]}; the window is in {where}")


def shows_colour(shot, want, distance):
    """Whether a pixel of the screenshot is within distance of want."""
    channel = b"".join(b"[" + re.escape(bytes([max(0, c - distance)])) + b"-" +
                       re.escape(bytes([min(255, c + distance)])) + b"]" for c in want)
    return any(m.start() % 3 == 0 for m in re.finditer(b"(?=" + channel + b")", shot.rgb))


def pictures_in(terminal):
    def test(binary):
        g = TerminalGame(terminal, binary)
        try:
            g.__enter__()
        except TerminalCannotStart as e:
            # Only where the terminal itself cannot run here: the game was
            # never started in it.
            g.close()
            print(f"skip: {e}")
            sys.exit(77)
        with g:
            _, lake = wait_for_picture(g, LAKE, "the lake picture")
            check_exact(g, LAKE, lake, "the lake")

            g.keys("x")
            _, first = wait_for_picture(g, TITLE_PICTURE, "the colour shift", EVERY_ROUND)
            check(first.rounds < SHIFT_ROUNDS - 20, f"{g.terminal}: the shift was seen first in round {first.rounds}: "
                                                   f"too late to resize the window during it")
            width, height = g.geometry()
            g.resize(width + 200, height + 150)
            # A frame of the shift in the window as it is now, alone: the
            # picture found in it fills all that is not the background.
            _, moved = wait_for_picture(g, TITLE_PICTURE, "the shift in the resized window", EVERY_ROUND,
                                        lambda f: f.box() != first.box())
            check(moved.rounds < SHIFT_ROUNDS,
                  f"{g.terminal}: the picture moved only after the shift (round {moved.rounds})")

            _, last = wait_for_picture(g, TITLE_PICTURE, "the end of the shift", EVERY_ROUND,
                                       lambda f: f.rounds == SHIFT_ROUNDS)
            check(last.box() == moved.box(), f"{g.terminal}: the picture went from {moved.box()} to {last.box()}")
            # Nothing drawn later: no old image comes back.
            check_exact(g, TITLE_PICTURE, last, "the end of the shift", EVERY_ROUND)

            g.keys("x")
            g.wait_until(lambda s: find_picture(s, TITLE_PICTURE, g.background, EVERY_ROUND) is None,
                         "the picture to go")
            time.sleep(stretched(0.5))
            shot = g.shot()
            # mlterm's own terminfo entry says 8 colours and no dim, but it
            # takes 24-bit colour: the menu's other items are dark grey, not
            # the 8 colours' blue.
            for colour, distance, what in ((DARK_GREY, 4, "dark grey"), (GREEN, 6, "green highlight")):
                if not shows_colour(shot, colour, distance):
                    raise E2EFailure(f"{g.terminal}: the title's {what} is not there; the window is in "
                                     f"{save(shot, g.terminal + ' title')}")

    test.__name__ = f"pictures_in_{terminal}"
    return test


TESTS = {f.__name__: f for f in map(pictures_in, ["kitty", "mlterm", "konsole", "xterm"])}

if __name__ == "__main__":
    main(TESTS)
