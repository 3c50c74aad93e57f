"""The two start-up pictures in a real terminal, then the title screen."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import Pane, check, main  # noqa: E402

HALF_BLOCK = "▀"


def picture_colours(p):
    """The set of (fg, bg) pairs of the half blocks on the pane."""
    return {(s.fg, s.bg) for row in p.coloured() for ch, s in row if ch == HALF_BLOCK}


def is_picture(p):
    lines = p.text()
    return len(lines) >= 25 and all(line.count(HALF_BLOCK) > 70 for line in lines[:25])


def pictures_then_title(binary):
    with Pane("pictures", binary) as p:
        # No pictures in the working directory: they come from the build.
        p.run_game()
        p.wait_until(lambda: is_picture(p), "the first picture")
        first = picture_colours(p)
        check(len(first) > 50, f"the picture has only {len(first)} colour pairs", p)
        p.keys("x")
        p.wait_until(lambda: is_picture(p) and picture_colours(p) != first, "the second picture")
        p.keys("x")
        p.wait_for("UUSI PELI")
        # The title banner has a few half blocks of its own; a picture has thousands.
        check(sum(line.count(HALF_BLOCK) for line in p.text()) < 200, "the picture stayed under the title", p)


TESTS = {f.__name__: f for f in [pictures_then_title]}

if __name__ == "__main__":
    main(TESTS)
