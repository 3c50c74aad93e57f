"""The real game in a real graphics terminal (kitty, mlterm, Konsole, xterm)
on a private X server, and the start-up pictures read back from the
terminal window's screenshots.

Each terminal runs with a scratch home of its own and a background of its
own, a colour no picture has, so that a screenshot tells the terminal's
background from the picture's raster (which is drawn whole, its border
black). kitty's is black: on Mesa's llvmpipe, kitty 0.26 draws the colours
of an image under text wrong over any other default background:

    with TerminalGame("mlterm", binary) as g:
        shot = g.wait_until(lambda s: find_picture(s, LAKE, g.background) is not None, "the lake")

A terminal that is not installed, or ends before it started the game in
it (kitty without OpenGL 3.3, say), raises TerminalCannotStart.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from tmux_harness import E2EFailure, stretched  # noqa: E402
from window_harness import DEFAULT_TIMEOUT, WindowGame, pcx_page  # noqa: E402

ASSETS = os.path.join(HERE, "..", "..", "assets")
BACKGROUND = (64, 32, 64)
BACKGROUND_HEX = "#%02x%02x%02x" % BACKGROUND
BLACK = (0, 0, 0)


class TerminalCannotStart(Exception):
    pass


# Konsole without its tool bars (a user's interface file of a newer version
# than the built-in one replaces it) and without the size it shows over the
# window when that changes, in a colour scheme of BACKGROUND.
KONSOLE_FILES = {
    ".local/share/kxmlgui5/konsole/konsoleui.rc": '<gui name="konsole" version="999"><MenuBar/></gui>\n',
    ".local/share/kxmlgui5/konsole/sessionui.rc": '<gui name="session" version="999"><MenuBar/></gui>\n',
    ".local/share/konsole/Test.colorscheme": "[General]\nDescription=Test\n\n[Background]\nColor=%d,%d,%d\n\n"
                                             "[Foreground]\nColor=190,190,190\n" % BACKGROUND,
    ".local/share/konsole/Test.profile": "[General]\nName=Test\nTerminalColumns=80\nTerminalRows=25\n"
                                         "ShowTerminalSizeHint=false\n\n"
                                         "[Appearance]\nColorScheme=Test\n\n[Scrolling]\nScrollBarPosition=2\n",
}

# Each terminal's command line around the game's, 80 x 25 cells, and its
# background.
TERMINALS = {
    "kitty": (lambda game: ["kitty", "--config", "NONE", "-o", "font_family=DejaVu Sans Mono", "-o", "font_size=10",
                            "-o", "background=#000000", "-o", "window_padding_width=0",
                            "-o", "placement_strategy=top-left", "-o", "remember_window_size=no",
                            "-o", "initial_window_width=80c", "-o", "initial_window_height=25c",
                            "-o", "enable_audio_bell=no", *game], BLACK),
    # Its own TERM, mlterm, whose terminfo says 8 colours; glyphs without
    # smoothing, so that text is drawn in its colours alone.
    "mlterm": (lambda game: ["mlterm", "--geometry=80x25+0+0", "--sb=false", "--aa=false", "-b", BACKGROUND_HEX,
                             "-f", "grey", "-e", *game], BACKGROUND),
    "konsole": (lambda game: ["konsole", "--nofork", "--hide-menubar", "--hide-tabbar", "--profile", "Test",
                              "-e", *game], BACKGROUND),
    "xterm": (lambda game: ["xterm", "-ti", "vt340", "-fa", "DejaVu Sans Mono", "-fs", "11", "-b", "0", "-bw", "0",
                            "-bg", BACKGROUND_HEX, "-fg", "grey", "-geometry", "80x25+0+0", "-e", *game],
              BACKGROUND),
}


class TerminalGame(WindowGame):
    """The game in a terminal window: keys, screenshots and resizes go to
    the terminal's window."""

    def __init__(self, terminal, binary, *args):
        self.home = tempfile.mkdtemp(prefix=f"valtakoura-{terminal}-")
        os.chmod(self.home, 0o700)
        for path, text in KONSOLE_FILES.items():
            os.makedirs(os.path.dirname(os.path.join(self.home, path)), exist_ok=True)
            with open(os.path.join(self.home, path), "w") as f:
                f.write(text)
        self.marker = os.path.join(self.home, "started")
        game = ["sh", "-c", 'touch "$0" && exec "$@"', self.marker, os.path.abspath(binary), *args]
        env = {"HOME": self.home, "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
               "XDG_DATA_HOME": os.path.join(self.home, ".local/share"), "XDG_RUNTIME_DIR": self.home,
               # kitty needs OpenGL 3.3, which Mesa gives on the CPU.
               "LIBGL_ALWAYS_SOFTWARE": "1"}
        self.terminal = terminal
        command, self.background = TERMINALS[terminal]
        command = command(game)
        super().__init__(command[0], *command[1:], env=env)

    def __enter__(self):
        if shutil.which(self.binary) is None:
            raise TerminalCannotStart(f"{self.binary} is not installed (tools/install-deps.sh --with-terminals installs it)")
        return super().__enter__()

    def _wait_for_window(self):
        deadline = time.monotonic() + stretched(DEFAULT_TIMEOUT)
        while time.monotonic() < deadline:
            if self.game.poll() is not None:
                why = f"{self.terminal} ended with status {self.game.returncode}: {self.errors()[-600:]!r}"
                if not os.path.exists(self.marker):
                    raise TerminalCannotStart(why)
                raise E2EFailure(why)
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.game.pid)], env=self.env,
                               capture_output=True, text=True)
            if r.stdout.split():
                window = r.stdout.split()[-1]
                if subprocess.run(["xdotool", "windowfocus", "--sync", window], env=self.env, capture_output=True,
                                  timeout=DEFAULT_TIMEOUT).returncode == 0:
                    return window
            time.sleep(0.05)
        raise E2EFailure(f"{self.terminal} showed no window: {self.errors()[-600:]!r}")

    def close(self):
        super().close()
        shutil.rmtree(self.home, ignore_errors=True)

    def resize(self, width, height):
        self.x("xdotool", "windowsize", self.window, str(width), str(height))


# -- the pictures ------------------------------------------------------------

class Picture:
    """A start-up picture: its 320 x 200 colour indexes and its palette of
    6-bit entries as the game holds them."""

    def __init__(self, name):
        self.page, widened = pcx_page(os.path.join(ASSETS, name))
        self._six_bit = [[tuple(v >> 2 for v in entry) for entry in widened]]
        self._widened = [widened]

    def shifted(self, rounds):
        """The palette after that many rounds of the colour shift, widened
        to 8 bits as the DAC shows it."""
        while len(self._six_bit) <= rounds:
            palette = list(self._six_bit[-1])
            palette[1:190] = [(abs(r - 2) & 63, (g + 1) & 63, (b + 1) & 63) for r, g, b in palette[1:190]]
            palette[0] = (0, 0, 0)
            self._six_bit.append(palette)
            self._widened.append([bytes((v << 2) | (v >> 4) for v in entry) for entry in palette])
        return self._widened[rounds]


LAKE = Picture("aloku2.pcx")
TITLE_PICTURE = Picture("aloku.pcx")
SHIFT_ROUNDS = 50


def raster_box(shot, background):
    """(left, top, right, bottom) of what is not the terminal's background,
    or None."""
    ground = bytes(background) * shot.width
    stride = 3 * shot.width
    lefts, rights, rows = [], [], []
    for y in range(shot.height):
        row = shot.rgb[y * stride:(y + 1) * stride]
        if row == ground:
            continue
        # The bytes that differ as the bits of one number, at C speed.
        d = int.from_bytes(row, "big") ^ int.from_bytes(ground, "big")
        lefts.append((stride - 1 - (d.bit_length() - 1) // 8) // 3)
        rights.append((stride - 1 - ((d & -d).bit_length() - 1) // 8) // 3 + 1)
        rows.append(y)
    return (min(lefts), rows[0], max(rights), rows[-1] + 1) if rows else None


class Found:
    """A picture found in a screenshot: its raster, the picture's place and
    whole-number scale inside it, and which round of the shift it shows."""

    def __init__(self, raster, left, top, scale, rounds):
        self.raster, self.left, self.top, self.scale, self.rounds = raster, left, top, scale, rounds

    def box(self):
        return self.left, self.top, self.left + 320 * self.scale, self.top + 200 * self.scale


# Pixels to tell the rounds of the shift apart by: spread over the picture.
SAMPLES = [(x, y) for y in range(7, 200, 24) for x in range(11, 320, 36)]


def find_picture(shot, picture, background, rounds=(0,)):
    """The picture in the screenshot: at the largest whole scale that fits
    what is not the background (its raster) and centred in it, as the game
    places it, in the palette of whichever of `rounds` comes nearest at a
    few pixels; None where no such picture is there."""
    raster = raster_box(shot, background)
    if raster is None:
        return None
    left, top, right, bottom = raster
    scale = min((right - left) // 320, (bottom - top) // 200)
    if scale < 1:
        return None
    x0 = left + (right - left - 320 * scale) // 2
    y0 = top + (bottom - top - 200 * scale) // 2
    best = None
    for k in rounds:
        palette = picture.shifted(k)
        error = 0
        for x, y in SAMPLES:
            want = palette[picture.page[y * 320 + x]]
            got = shot.pixel(x0 + x * scale + scale // 2, y0 + y * scale + scale // 2)
            error += sum(abs(a - b) for a, b in zip(want, got))
        if best is None or error < best[0]:
            best = (error, k)
    # Within 6 a channel on average: the picture's own colours.
    if best[0] > 6 * 3 * len(SAMPLES):
        return None
    return Found(raster, x0, y0, scale, best[1])


def wrong_pixels(shot, picture, found, tolerance):
    """Where the screenshot is not the picture pixel for pixel: each pixel
    of the page read at both corners of its square at the found scale,
    within `tolerance` a channel (sixel colours are given in percent), and
    the raster round it black."""
    palette = picture.shifted(found.rounds)
    s = found.scale
    wrong = []
    for y in range(200):
        for x in range(320):
            want = palette[picture.page[y * 320 + x]]
            for dx, dy in ((0, 0), (s - 1, s - 1)):
                got = shot.pixel(found.left + x * s + dx, found.top + y * s + dy)
                if max(abs(a - b) for a, b in zip(want, got)) > tolerance:
                    wrong.append((x, y))
                    break
    left, top, right, bottom = found.box()
    rl, rt, rr, rb = found.raster
    around = [(x, y) for y in [*range(rt, top), *range(bottom, rb)] for x in range(rl, rr)]
    around += [(x, y) for y in range(top, bottom) for x in [*range(rl, left), *range(right, rr)]]
    return wrong, [(x, y) for x, y in around if max(shot.pixel(x, y)) > tolerance]
