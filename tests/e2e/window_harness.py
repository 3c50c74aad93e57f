"""Runs the real game in its window on a private X server and reads it back.

An Xvfb of its own picks a free display number (-displayfd), so tests and
engineers can run side by side. Keys go in with xdotool; the window is read
with ImageMagick's import, and each 8 x 16 cell is turned back into its
character by matching the pixels against the game's own console font:

    with WindowGame(binary, "--window", "NOFOTO") as g:
        g.wait_for("UUSI PELI")
        g.keys("Return")
        g.wait_for("Eduskuntatalo")
"""

import codecs
import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import make_font  # noqa: E402  (the font reader the build uses)

from tmux_harness import E2EFailure, stretched, without_desktop_language  # noqa: E402

DEFAULT_TIMEOUT = 10.0
_LIBC = ctypes.CDLL(None, use_errno=True)
PR_SET_PDEATHSIG = 1


def _dies_with_the_test():
    """Run in each child before it starts: a test killed from outside (a
    ctest timeout) takes its X server, window manager and game with it."""
    _LIBC.prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
FONT = os.environ.get("VALTAKOURA_VGA_FONT", "/usr/share/consolefonts/default8x16.psf.gz")


def _glyph_table():
    """Each glyph's 16 rows as bytes -> its character, for code page 437
    bytes 0x20..0xFE (the ones the game prints)."""
    _, _, glyphs, pairs = make_font.read_font(FONT)
    by_code_point = {}
    for u, g in pairs:
        by_code_point.setdefault(u, g)
    table = {}
    for b in range(0x20, 0xFF):
        ch = bytes([b]).decode("cp437")
        g = by_code_point.get(ord(ch))
        if g is not None:
            table.setdefault(bytes(glyphs[g]), ch)
    return table


GLYPHS = _glyph_table()


def pcx_page(path):
    """A start-up picture as the game decodes it: its 320 x 200 colour
    indexes and its palette of 6-bit entries, widened to 8 bits as the DAC
    shows them."""
    with open(path, "rb") as f:
        data = f.read()
    width = int.from_bytes(data[8:10], "little", signed=True)
    page = bytearray(320 * 200)
    x = y = 0
    p = 128
    while p <= len(data) - 770:
        b = data[p]
        run, colour = 1, b
        if b >= 192:
            p += 1
            run, colour = b - 192, data[p]
        for _ in range(run):
            if 0 <= x < 320 and 0 <= y < 200:
                page[y * 320 + x] = colour
            x += 1
        if x > width:
            x, y = 0, y + 1
        p += 1
    raw = data[-768:]
    palette = [bytes(((v // 4) << 2 | (v // 4) >> 4) for v in raw[3 * i:3 * i + 3]) for i in range(256)]
    return page, palette


class Shot:
    """The window's pixels, and the 80 x 25 cells read back from them."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb
        self.scale = max(1, min(width // 640, height // 400))
        self.left = (width - 640 * self.scale) // 2
        self.top = (height - 400 * self.scale) // 2

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return self.rgb[i:i + 3]

    def image_pixel(self, x, y):
        """A pixel of the 640 x 400 text-mode image."""
        return self.pixel(self.left + x * self.scale, self.top + y * self.scale)

    def cell(self, row, col):
        """(character, foreground, background) of a cell; character None
        when the pixels match no glyph."""
        px = [[self.image_pixel((col - 1) * 8 + x, (row - 1) * 16 + y) for x in range(8)] for y in range(16)]
        colours = sorted({p for line in px for p in line})
        if len(colours) == 1:
            return " ", colours[0], colours[0]
        if len(colours) > 2:
            return None, None, None
        for fg, bg in ((colours[0], colours[1]), (colours[1], colours[0])):
            rows = bytes(sum(0x80 >> x for x in range(8) if line[x] == fg) for line in px)
            if rows in GLYPHS:
                return GLYPHS[rows], fg, bg
        return None, None, None

    def lines(self):
        return ["".join(self.cell(r, c)[0] or "?" for c in range(1, 81)) for r in range(1, 26)]

    def find(self, text):
        for r, line in enumerate(self.lines(), start=1):
            c = line.find(text)
            if c >= 0:
                return r, c + 1
        return None


class WindowGame:
    def __init__(self, binary, *args, stdin=subprocess.DEVNULL, env=None, window_manager=False):
        self.binary, self.args, self.stdin, self.extra_env = binary, args, stdin, env or {}
        # Full screen is the window manager's to grant: openbox, as a desktop would.
        self.window_manager = window_manager
        self.wm = None
        self.wm_home = None
        self.workdir = tempfile.mkdtemp(prefix="valtakoura-window-")
        self.xvfb = None
        self.game = None
        self.display = None
        self.window = None

    # -- the X server and the game ------------------------------------------
    def __enter__(self):
        read_end, write_end = os.pipe()
        # -noreset: a server resets when its last client leaves, as setxkbmap
        # below does; the reset would lose the keyboard and could refuse the
        # game, which then found no display.
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-noreset", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=_dies_with_the_test)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + stretched(DEFAULT_TIMEOUT)
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip():
            self.close()
            raise E2EFailure("Xvfb gave no display number")
        self.display = ":" + number.decode().strip()
        env = {k: v for k, v in without_desktop_language(os.environ).items() if k not in ("WAYLAND_DISPLAY", "TERM")}
        env.update({"DISPLAY": self.display, "SDL_AUDIODRIVER": "dummy", "VALTAKOURA_CLOCK": "43200"})
        env.update(self.extra_env)
        self.env = env
        # A Finnish keyboard: ä and ö have keys of their own. Without one
        # xdotool lends a key the letter and takes it back at once, and the
        # game, reading the key a moment later, may find it gone.
        self.x("setxkbmap", "fi")
        if self.window_manager:
            self._start_window_manager()
        self.stderr = open(os.path.join(self.workdir, "err.txt"), "w")
        self.started = time.monotonic()
        self.game = subprocess.Popen([self.binary, *self.args], cwd=self.workdir, env=env, stdin=self.stdin,
                                     stdout=subprocess.DEVNULL, stderr=self.stderr, preexec_fn=_dies_with_the_test)
        self.window = self._wait_for_window()
        return self

    def _start_window_manager(self):
        # Its settings and caches in a scratch directory of its own, not the user's.
        self.wm_home = tempfile.mkdtemp(prefix="valtakoura-wm-")
        wm_env = dict(self.env, HOME=self.wm_home, XDG_CONFIG_HOME=self.wm_home, XDG_CACHE_HOME=self.wm_home)
        self.wm = subprocess.Popen(["openbox"], env=wm_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   preexec_fn=_dies_with_the_test)
        deadline = time.monotonic() + stretched(DEFAULT_TIMEOUT)
        while time.monotonic() < deadline:
            r = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, capture_output=True,
                               text=True)
            if "window id" in r.stdout:
                return
            time.sleep(0.05)
        raise E2EFailure("openbox did not start")

    def geometry(self):
        """The window's size as X has it."""
        out = self.x("xdotool", "getwindowgeometry", "--shell", self.window).decode()
        fields = dict(line.split("=", 1) for line in out.split())
        return int(fields["WIDTH"]), int(fields["HEIGHT"])

    def __exit__(self, *exc):
        self.close()

    def close(self):
        if self.game and self.game.poll() is None:
            self.game.kill()
            self.game.wait()
        if self.wm and self.wm.poll() is None:
            self.wm.terminate()
            self.wm.wait()
        if self.xvfb and self.xvfb.poll() is None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait()
        if getattr(self, "stderr", None):
            self.stderr.close()
        shutil.rmtree(self.workdir, ignore_errors=True)
        if self.wm_home:
            shutil.rmtree(self.wm_home, ignore_errors=True)

    def x(self, *command):
        r = subprocess.run(command, env=self.env, capture_output=True, timeout=DEFAULT_TIMEOUT)
        if r.returncode != 0:
            raise E2EFailure(f"{' '.join(command)} failed: {r.stderr.decode(errors='replace').strip()}")
        return r.stdout

    def _wait_for_window(self):
        deadline = time.monotonic() + stretched(DEFAULT_TIMEOUT)
        while time.monotonic() < deadline:
            if self.game.poll() is not None:
                raise E2EFailure(f"the game ended with status {self.game.returncode}: {self.errors()!r}")
            # A replay's window names it after the game's name. Under load
            # xdotool now and then reads no name from a window that has one:
            # then the game's process finds it.
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Valtakoura II"],
                               env=self.env, capture_output=True, text=True)
            if r.returncode != 0 or not r.stdout.split():
                r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.game.pid)],
                                   env=self.env, capture_output=True, text=True)
            if r.returncode == 0 and r.stdout.split():
                window = r.stdout.split()[0]
                shown_after = time.monotonic() - self.started
                # No window manager: the window takes the keyboard itself.
                # SDL may put a new window in place of its first one (when
                # the renderer wants another visual): then look again.
                focus = subprocess.run(["xdotool", "windowfocus", "--sync", window], env=self.env,
                                       capture_output=True, timeout=DEFAULT_TIMEOUT)
                if focus.returncode == 0:
                    self.shown_after = shown_after  # the benchmark's start-up figure
                    return window
            time.sleep(0.01)
        raise E2EFailure("no window came up")

    def title(self):
        """The window's title as the window manager reads it (UTF-8)."""
        out = self.x("xprop", "-id", self.window, "-notype", "_NET_WM_NAME")
        if b"=" not in out:
            return None
        # Outside a UTF-8 locale xprop writes the bytes as octal escapes.
        quoted = out.split(b"=", 1)[1].strip()
        return codecs.escape_decode(quoted[1:-1])[0].decode("utf-8", errors="replace")

    def errors(self):
        with open(os.path.join(self.workdir, "err.txt")) as f:
            return f.read()

    # -- reading and typing -------------------------------------------------
    def shot(self):
        ppm = self.x("import", "-window", self.window, "-depth", "8", "ppm:-")
        # P6 <w> <h> <max>\n then the pixels
        fields = []
        i = 0
        while len(fields) < 4:
            while ppm[i:i + 1].isspace():
                i += 1
            j = i
            while not ppm[j:j + 1].isspace():
                j += 1
            fields.append(ppm[i:j])
            i = j
        width, height = int(fields[1]), int(fields[2])
        if fields[3] != b"255":
            raise E2EFailure(f"import wrote {fields[3].decode()} levels a channel, not 255")
        return Shot(width, height, ppm[i + 1:])

    def save_png(self, path):
        """The window as it is now, in a PNG file of 8 bits a channel."""
        self.x("import", "-window", self.window, "-depth", "8", "png24:" + path)

    def keys(self, *names):
        self.x("xdotool", "key", "--delay", "30", *names)

    def type(self, text):
        self.x("xdotool", "type", "--delay", "30", text)

    def wait_until(self, predicate, what, timeout=DEFAULT_TIMEOUT):
        deadline = time.monotonic() + stretched(timeout)
        shot = None
        while time.monotonic() < deadline:
            if self.game.poll() is not None:
                break
            shot = self.shot()
            if predicate(shot):
                return shot
            time.sleep(0.1)
        screen = "\n".join(shot.lines()) if shot else "(no picture)"
        raise E2EFailure(f"timed out waiting for {what}; the window shows:\n{screen}\nstderr: {self.errors()!r}")

    def wait_for(self, text, timeout=DEFAULT_TIMEOUT):
        return self.wait_until(lambda s: s.find(text) is not None, repr(text), timeout)

    def exit_status(self, timeout=DEFAULT_TIMEOUT):
        try:
            return self.game.wait(timeout=stretched(timeout))
        except subprocess.TimeoutExpired:
            raise E2EFailure("the game did not end")
