"""The two start-up pictures in a real terminal, then the title screen.

Inside tmux the pictures are drawn in character cells, so the pane holds
them as text and colours: each terminal type must show a picture with
enough cells and colours, the lake's dark sky at the top and its snow at
the bottom."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import Pane, check, main, parse_capture  # noqa: E402

# How much of a cell each block glyph covers with its foreground colour.
COVERAGE = {" ": 0.0, "█": 1.0, "▀": 0.5, "▄": 0.5, "▌": 0.5, "▐": 0.5, "▚": 0.5, "▞": 0.5,
            "▘": 0.25, "▝": 0.25, "▖": 0.25, "▗": 0.25, "▙": 0.75, "▛": 0.75, "▜": 0.75, "▟": 0.75,
            "░": 0.25, "▒": 0.5, "▓": 0.75}

BASIC = [(0, 0, 0), (205, 0, 0), (0, 205, 0), (205, 205, 0), (0, 0, 238), (205, 0, 205), (0, 205, 205),
         (229, 229, 229), (127, 127, 127), (255, 0, 0), (0, 255, 0), (255, 255, 0), (92, 92, 255),
         (255, 0, 255), (0, 255, 255), (255, 255, 255)]


# The backgrounds capture-pane writes for black.
BLACK = ("", "40", "48;5;0", "48;5;16", "48;2;0;0;0")


def xterm_colour(n):
    if n < 16:
        return BASIC[n]
    if n < 232:
        n -= 16
        steps = [0, 95, 135, 175, 215, 255]
        return steps[n // 36], steps[n // 6 % 6], steps[n % 6]
    v = 8 + 10 * (n - 232)
    return v, v, v


def rgb(sgr, default):
    """An SGR colour as capture-pane writes it ("31", "38;5;17", "48;2;1;2;3")."""
    if not sgr:
        return default
    parts = [int(x) for x in sgr.split(";")]
    if parts[0] in (38, 48):
        return tuple(parts[2:5]) if parts[1] == 2 else xterm_colour(parts[2])
    base = parts[0] % 10
    return BASIC[base + 8] if parts[0] >= 90 else BASIC[base]


def luminance(c):
    return (0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]) / 255


def cell_brightness(ch, style):
    fg = rgb(style.fg, BASIC[7])
    bg = rgb(style.bg, BASIC[0])
    if "reverse" in style.attrs:
        fg, bg = bg, fg
    share = COVERAGE.get(ch, 0.5)
    return share * luminance(fg) + (1 - share) * luminance(bg)


def picture_cells(p):
    """(non-blank cells, colours in use, brightness of each row) of the pane."""
    # -N: blanks at a row's end are cells of the picture too.
    rows = parse_capture(p.tmux("capture-pane", "-e", "-p", "-N"))[:25]
    painted = 0
    colours = set()
    brightness = []
    for row in rows:
        for ch, s in row:
            if ch != " " or s.bg not in BLACK:
                painted += 1
            if ch != " ":
                colours.add(rgb(s.fg, BASIC[7]))
            colours.add(rgb(s.bg, BASIC[0]))
        brightness.append(sum(cell_brightness(ch, s) for ch, s in row) / 80)
    return painted, colours, brightness


def is_picture(p):
    painted, colours, _ = picture_cells(p)
    return painted >= 400 and len(colours) >= 6


def lake_in_place(brightness):
    """The lake picture: dark night sky over the top rows, snow over the
    bottom ones, the trees and water between."""
    sky = sum(brightness[:3]) / 3
    snow = sum(brightness[22:25]) / 3
    return sky < 0.3 and snow > 0.55, f"sky {sky:.2f}, snow {snow:.2f}"


TERMINALS = [
    ("256 colours", "TERM=xterm-256color"),
    ("8 colours", "TERM=xterm"),
    ("screen", "TERM=screen"),
    ("direct colour", "TERM=xterm-256color COLORTERM=truecolor"),
    ("the Linux console", "TERM=linux"),
    ("monochrome", "TERM=vt100"),
]


def pictures_in_every_terminal(binary):
    for name, env in TERMINALS:
        with Pane("pictures", binary) as p:
            p.run_game(prefix=f"env {env}")
            p.wait_until(lambda: is_picture(p) or (name == "monochrome" and picture_cells(p)[0] >= 400),
                         f"the lake picture in {name}")
            painted, colours, brightness = picture_cells(p)
            ok, where = lake_in_place(brightness)
            check(ok, f"{name}: the lake picture is not in place: {where}", p)
            lake = p.text()
            p.keys("x")
            p.wait_until(lambda: p.text() != lake and picture_cells(p)[0] >= 400, f"the title picture in {name}")
            p.keys("x")
            p.wait_for("UUSI PELI")
            # The title banner has a few blocks of its own; a picture has hundreds.
            blocks = sum(1 for line in p.text() for ch in line if COVERAGE.get(ch, 0) > 0)
            check(blocks < 200, f"{name}: the picture stayed under the title ({blocks} blocks)", p)


def centred(rows):
    """The picture in the middle of a 100 x 30 window: the two rows above
    it black, and its first row from the eleventh column on, black before.
    (A row of blanks in the picture's colours counts: the picture's own
    rows may have no symbol in them.)"""
    def black(cells):
        return all(ch == " " and s.bg in BLACK for ch, s in cells)
    return (len(rows) > 2 and black(rows[0]) and black(rows[1]) and black(rows[2][:10])
            and any(s.bg not in BLACK or ch != " " for ch, s in rows[2][10:]))


def picture_survives_resize_and_suspend(binary):
    with Pane("picture-upheaval", binary) as p:
        p.run_shell()
        p.type_line(p.game_command())
        p.wait_until(lambda: is_picture(p), "the lake picture")
        # A larger window: the picture drawn again in the middle of it.
        p.resize(100, 30)
        p.wait_until(lambda: centred(p.coloured()), "the picture in the middle of a larger window")
        brightness = [sum(cell_brightness(ch, s) for ch, s in row[10:90]) / 80
                      for row in parse_capture(p.tmux("capture-pane", "-e", "-p", "-N"))[2:27]]
        ok, where = lake_in_place(brightness)
        check(ok, f"after the resize the lake picture is not in place: {where}", p)
        p.resize(80, 25)
        p.wait_until(lambda: is_picture(p) and lake_in_place(picture_cells(p)[2])[0], "the picture at 80 x 25")
        # Ctrl-Z hands the terminal to the shell; fg brings the picture back.
        p.keys("C-z")
        p.wait_for("Stopped")
        p.type_line("fg")
        p.wait_until(lambda: is_picture(p) and not any("PROMPT>" in line for line in p.text()), "the picture after fg")
        p.keys("x")
        p.wait_until(lambda: is_picture(p) and not lake_in_place(picture_cells(p)[2])[0], "the title picture")


def pixels_go_before_the_title(binary):
    # What the game sends a pixel terminal, as tmux's pipe-pane hands it on:
    # both pictures, the colour shift frame by frame, and before the title
    # screen the kitty image deleted and the screen cleared, or sixels
    # would stay on it.
    for mode, image, end in (("kitty", b"\x1b_Ga=T,", b"\x1b_Gm=0\x1b\\"), ("sixel", b"\x1bP0;1;0q", b"\x1b\\")):
        with Pane(f"pixels-{mode}", binary) as p:
            out = os.path.join(p.workdir, "out.bin")
            p.run_shell(env={"VALTAKOURA_PICTURES": mode})
            p.tmux("pipe-pane", "-o", f"cat > {out}")
            p.type_line(p.game_command())
            p.wait_until(lambda: os.path.exists(out) and image in open(out, "rb").read(), f"the first {mode} picture")
            p.keys("x")
            # 51 frames 40 ms apart, each encoded anew: over 2 s at best.
            p.wait_until(lambda: open(out, "rb").read().count(image) == 52, f"the {mode} colour shift's 51 frames",
                         timeout=20)
            p.keys("x")
            p.wait_for("UUSI PELI")
            with open(out, "rb") as f:
                sent = f.read()
            last = sent.find(end, sent.rfind(image)) + len(end)
            title = sent.find(b"UUSI PELI", last)
            check(last > 0 and title > last, f"{mode}: the title came before the picture ended", p)
            between = sent[last:title]
            if mode == "kitty":
                gone = between.find(b"\x1b_Ga=d,d=I,i=4437")
                check(gone >= 0, f"{mode}: the image was not deleted: {between[:200]!r}", p)
                between = between[gone:]
            check(b"\x1b[J" in between or b"\x1b[2J" in between, f"{mode}: no clear before the title: {between[:200]!r}", p)


def terminal_asked_only_for_pictures(binary):
    # The terminal is asked what it can show (its cell size, its device
    # attributes) only where a picture is to be shown in a mode the player
    # did not choose: a terminal that never answers would hold up the title.
    for name, args, env, asked in (("NOFOTO", ["NOFOTO"], {}, False),
                                   ("symbols chosen", [], {"VALTAKOURA_PICTURES": "symbols"}, False),
                                   ("mode left to the game", [], {}, True)):
        with Pane("question", binary) as p:
            out = os.path.join(p.workdir, "out.bin")
            p.run_shell(env=env)
            p.tmux("pipe-pane", "-o", f"cat > {out}")
            p.type_line(p.game_command(*args))
            if not args:
                p.wait_until(lambda: is_picture(p), f"{name}: the lake picture")
                p.keys("x")
                p.wait_until(lambda: is_picture(p) and not lake_in_place(picture_cells(p)[2])[0],
                             f"{name}: the title picture")
                p.keys("x")
            p.wait_for("UUSI PELI")
            with open(out, "rb") as f:
                sent = f.read()
            question = b"\x1b[16t" in sent or b"\x1b[c" in sent
            check(question == asked, f"{name}: the terminal was {'' if question else 'not '}asked", p)


TESTS = {f.__name__: f for f in [pictures_in_every_terminal, picture_survives_resize_and_suspend, pixels_go_before_the_title,
                                 terminal_asked_only_for_pictures]}

if __name__ == "__main__":
    main(TESTS)
