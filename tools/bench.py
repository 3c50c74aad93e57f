#!/usr/bin/env python3
"""Benchmarks of the real game in a pseudo-terminal of 80 x 25 (xterm-256color).

Prints: start-up time to the title screen; CPU time and wake-ups while
waiting 5 s on the main menu, the game screen and a typed-line prompt (from
/proc/PID/task/*/schedstat, in nanoseconds); the bytes of six updates, each
beside the fewest bytes the same change could take, worked out from the
screens before and after; the time from a key to the finished update
(median, p99, worst) beside the same figures for `cat` echoing each key
through the same kind of pty in turn with the game; and peak memory.

Beside it, start-up to the last byte of the title screen (NOFOTO) and peak
memory there, the game and dialog showing a menu of the same size in turn
through the same kind of pty, with /bin/true for what starting any program
costs (the screen is read only after the clock has stopped); and the
shared libraries the game has mapped at its title.

Then, where Xvfb and xdotool are installed, the window on a private X
server: start-up until it is shown, CPU used while waiting 5 s at the
title, on the game screen and at a prompt, and peak memory.

Last, for each way of showing pictures in the terminal, the colour shift of
the second start-up picture: frames, CPU and bytes a frame, how long the
shift took, and beside the bytes what the frames need: in symbols the
fewest bytes for the change, worked out as for the updates above; for kitty
and iTerm2 the same image brought back to the 320 x 200 page.

Then, where the browser game is built (build-web/dist, by ./play --web or
cmake --workflow --preset web): the bytes a first visit transfers (each
file gzipped), and in headless Chromium the time from navigation to the
title, idle CPU, key to canvas updated and the page's peak memory
(tools/bench_web.js).

Usage: tools/bench.py [path/to/valtakoura] [--start-up]
       tools/bench.py --web
(--start-up measures the start-up side by side alone, --web the browser
game alone)
"""
import base64
import itertools
import curses
import gzip
import fcntl
import os
import re
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time
import zlib

TERM = "xterm-256color"
ROWS, COLS = 25, 80
# Arrows as a terminal in keypad transmit mode (which the game turns on) sends them.
UP, DOWN, ENTER, ESC = b"\x1bOA", b"\x1bOB", b"\r", b"\x1b"


def spawn(argv, env, cwd, cell=(0, 0)):
    """The child on a new pty whose size is set before it starts (in pixels
    too, as a graphical terminal sets it, where cell gives a cell's)."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, COLS * cell[0], ROWS * cell[1]))
    pid = os.fork()
    if pid == 0:
        os.close(master)
        os.chdir(cwd)
        os.login_tty(slave)
        os.execve(argv[0], argv, env)
    os.close(slave)
    return pid, master


# ---------------------------------------------------------------------------
# A small terminal: enough of xterm to follow what the game sends.

class Screen:
    def __init__(self):
        self.cells = [[(" ", None, None, frozenset())] * COLS for _ in range(ROWS)]
        self.row = self.col = 0
        self.wrap = False  # the cursor waits in the last column
        self.pen = (None, None, frozenset())
        self.cursor_on = True
        self.pending = b""

    def copy(self):
        s = Screen()
        s.cells = [list(r) for r in self.cells]
        s.row, s.col, s.wrap, s.pen, s.cursor_on = self.row, self.col, self.wrap, self.pen, self.cursor_on
        return s

    def sgr(self, params):
        fg, bg, attrs = self.pen
        attrs = set(attrs)
        codes = [int(p or 0) for p in params.split(";")] if params else [0]
        i = 0
        while i < len(codes):
            c = codes[i]
            if c == 0:
                fg, bg, attrs = None, None, set()
            elif c in (1, 2, 5, 7):
                attrs.add(c)
            elif c == 22:
                attrs -= {1, 2}
            elif c in (25, 27):
                attrs.discard(c - 20)
            elif c in (38, 48):
                n = 3 if codes[i + 1] == 5 else 5
                value = tuple(codes[i + 1:i + n])
                fg, bg = (value, bg) if c == 38 else (fg, value)
                i += n - 1
            elif c == 39:
                fg = None
            elif c == 49:
                bg = None
            elif 30 <= c <= 37 or 90 <= c <= 97:
                fg = (c,)
            elif 40 <= c <= 47 or 100 <= c <= 107:
                bg = (c,)
            i += 1
        self.pen = (fg, bg, frozenset(attrs))

    def blank_cell(self):
        return (" ", None, self.pen[1], frozenset())

    def csi(self, private, params, final):
        ps = [int(p) if p else 0 for p in params.split(";")] if params else []
        n = (ps[0] if ps else 0) or 1
        if private:
            if params in ("25",) and final in "hl":
                self.cursor_on = final == "h"
            return
        if final == "m":
            self.sgr(params)
            return
        self.wrap = False  # every move ends a pending wrap
        if final in "Hf":
            self.row = min((ps[0] if ps else 1) or 1, ROWS) - 1
            self.col = min((ps[1] if len(ps) > 1 else 1) or 1, COLS) - 1
        elif final == "G":
            self.col = min(n, COLS) - 1
        elif final == "d":
            self.row = min(n, ROWS) - 1
        elif final == "A":
            self.row = max(self.row - n, 0)
        elif final == "B":
            self.row = min(self.row + n, ROWS - 1)
        elif final == "C":
            self.col = min(self.col + n, COLS - 1)
        elif final == "D":
            self.col = max(self.col - n, 0)
        elif final == "K":
            mode = ps[0] if ps else 0
            cols = range(self.col, COLS) if mode == 0 else range(0, self.col + 1) if mode == 1 else range(COLS)
            for c in cols:
                self.cells[self.row][c] = self.blank_cell()
        elif final == "J":
            mode = ps[0] if ps else 0
            for r in range(ROWS):
                if (mode == 0 and r > self.row) or (mode == 1 and r < self.row) or mode in (2, 3):
                    self.cells[r] = [self.blank_cell()] * COLS
            if mode in (0, 1):
                self.csi("", str(mode), "K")
        elif final == "X":
            for c in range(self.col, min(self.col + n, COLS)):
                self.cells[self.row][c] = self.blank_cell()
        elif final == "r":
            self.row = self.col = 0

    def put(self, ch):
        if self.wrap:
            self.col, self.wrap = 0, False
            self.row = min(self.row + 1, ROWS - 1)
        fg, bg, attrs = self.pen
        self.cells[self.row][self.col] = (ch, fg, bg, attrs)
        if self.col == COLS - 1:
            self.wrap = True
        else:
            self.col += 1

    def feed(self, data):
        data = self.pending + data
        self.pending = b""
        i = 0
        while i < len(data):
            b = data[i]
            if b == 0x1B:
                m = re.compile(rb"\x1b(?:\[([?>=]?)([0-9;:]*)[ -/]*([@-~])|[()*+][0-9A-Za-z]|[=>78Mc]|\][^\x07\x1b]*(?:\x07|\x1b\\))").match(data, i)
                if not m:
                    self.pending = data[i:]
                    return
                if m.group(3) is not None:
                    self.csi(m.group(1).decode(), m.group(2).decode(), m.group(3).decode())
                i = m.end()
            elif b == 0x0D:
                self.col, self.wrap = 0, False
                i += 1
            elif b == 0x0A:
                self.row, self.wrap = min(self.row + 1, ROWS - 1), False
                i += 1
            elif b == 0x08:
                self.col, self.wrap = max(self.col - 1, 0), False
                i += 1
            elif b < 0x20 or b == 0x7F:
                i += 1
            else:
                length = 1 if b < 0x80 else 2 if b < 0xE0 else 3 if b < 0xF0 else 4
                if i + length > len(data):
                    self.pending = data[i:]
                    return
                self.put(data[i:i + length].decode("utf-8", "replace"))
                i += length


# ---------------------------------------------------------------------------
# The fewest bytes for a change, with the terminal's own sequences and the
# same colour codes: a search over every order of pen states, with cursor
# moves of every kind, rewriting cells in between, erasing runs of blanks
# or the rest of a row, clearing the whole screen first, or erasing to the
# end of the screen from a row's start or its first change.

def cap(name, *args):
    s = curses.tigetstr(name)
    return curses.tparm(s, *args) if args else s


def look(cell):
    ch, fg, bg, attrs = cell
    if ch == " " and 7 not in attrs:
        return (" ", None, bg, frozenset())  # a blank shows only its background
    return cell


def pen_cost(pen, cell):
    """(bytes, new pen) to write cell from pen, in one SGR sequence."""
    fg, bg, attrs = pen
    ch, cfg, cbg, cattrs = cell
    blank = ch == " " and 7 not in cattrs
    want_attrs = attrs if blank else cattrs
    params = []
    if not attrs <= want_attrs or (blank and 7 in attrs):
        params.append("0")
        fg, bg, attrs = None, None, frozenset()
        want_attrs = frozenset() if blank else cattrs
    want_fg = fg if blank else cfg
    params += [str(a) for a in sorted(want_attrs - attrs)]
    if want_fg != fg:
        params.append(("38;" + ";".join(map(str, want_fg))) if len(want_fg) > 1 else str(want_fg[0]))
    if cbg != bg:
        params.append(("48;" + ";".join(map(str, cbg))) if len(cbg) > 1 else str(cbg[0]))
    cost = len("\x1b[" + ";".join(params) + "m") if params else 0
    return cost, (want_fg, cbg, want_attrs)


# Whether the tty passes a line feed on as it is (the game turns ONLCR off),
# so that cud1, a line feed on xterm, moves straight down.
LINE_FEED_DOWN = [False]


def move_cost(pos, r, c):
    if pos == (r, c):
        return 0
    best = len(cap("cup", r, c))
    if (r, c) == (0, 0):
        best = min(best, len(cap("home")))
    if pos is None:
        return best

    def horizontal(c0):
        if c0 == c:
            return 0
        h = len(cap("hpa", c))
        if c == 0:
            h = min(h, 1)  # cr
        if c > c0:
            h = min(h, len(cap("cuf1")) if c - c0 == 1 else len(cap("cuf", c - c0)))
        else:
            h = min(h, (c0 - c) * len(cap("cub1")), len(cap("cub", c0 - c)))
        return h

    r0, c0 = pos
    if r0 == r:
        return min(best, horizontal(c0))
    v = len(cap("vpa", r))
    v = min(v, len(cap("cuu1")) if r0 - r == 1 else len(cap("cuu", r0 - r)) if r < r0 else len(cap("cud", r - r0)))
    if r > r0 and (cap("cud1") != b"\n" or LINE_FEED_DOWN[0]):
        v = min(v, (r - r0) * len(cap("cud1")))
    return min(best, v + horizontal(c0))


def fewest(before, after):
    """Fewest bytes from screen before to screen after."""
    def search(start_cells, start_pos, start_pen, extra, erase_at=None):
        """erase_at: (row, column, background) of an erase to the end of the
        screen on the way; start_cells already show its blanks from there."""
        changed = [(r, c) for r in range(ROWS) for c in range(COLS)
                   if look(start_cells[r][c]) != look(after.cells[r][c])]
        k_erase = -1
        if erase_at:
            k_erase = next((i for i, rc in enumerate(changed) if rc >= erase_at[:2]), len(changed))
        # states: (cursor position or None, pen) -> bytes so far
        states = {(start_pos, start_pen): extra}
        by_index = {}
        k = 0
        while True:
            if k in by_index:
                for key, cost in by_index.pop(k).items():
                    if cost < states.get(key, 1 << 30):
                        states[key] = cost
            if k == k_erase:
                r, c, bg = erase_at
                erased = {}
                for (pos, pen), cost in states.items():
                    n, p2 = pen_cost(pen, (" ", pen[0], bg, frozenset()))
                    total = cost + move_cost(pos, r, c) + n + len(cap("ed"))
                    if total < erased.get(((r, c), p2), 1 << 30):
                        erased[((r, c), p2)] = total
                states = erased
            if k == len(changed):
                return min(states.values()) if states else 1 << 30, states
            r, c = changed[k]
            cell = after.cells[r][c]
            nxt = {}
            for (pos, pen), cost in states.items():
                reach = [(move_cost(pos, r, c), pen)]
                # Rewriting the cells in between, in the pen they need.
                if pos is not None and pos[0] == r and pos[1] < c:
                    p, extra_cost = pen, 0
                    for cc in range(pos[1], c):
                        n, p = pen_cost(p, after.cells[r][cc])
                        extra_cost += n + len(after.cells[r][cc][0].encode())
                    reach.append((extra_cost, p))
                for move, p in reach:
                    n, p2 = pen_cost(p, cell)
                    total = cost + move + n + len(cell[0].encode())
                    key = (None if c == COLS - 1 else (r, c + 1), p2)
                    if total < nxt.get(key, 1 << 30):
                        nxt[key] = total
                    # A run of blanks erased where the cursor stands.
                    if cell[0] == " " and 7 not in cell[3]:
                        end = c
                        while end < COLS and look(after.cells[r][end]) == look(cell):
                            end += 1
                        n, p2 = pen_cost(p, cell)
                        total = cost + move + n + len(cap("ech", end - c))
                        j = k
                        while j < len(changed) and changed[j][0] == r and changed[j][1] < end:
                            j += 1
                        if k < k_erase:
                            j = min(j, k_erase)  # the erase to the end comes first
                        target = by_index.setdefault(j, {})
                        if total < target.get(((r, c), p2), 1 << 30):
                            target[((r, c), p2)] = total
                    # The rest of the row as one erase.
                    if cell[0] == " " and all(look(after.cells[r][x]) == look(cell) for x in range(c, COLS)):
                        n, p2 = pen_cost(p, cell)
                        total = cost + move + n + len(cap("el"))
                        j = k
                        while j < len(changed) and changed[j][0] == r:
                            j += 1
                        if k < k_erase:
                            j = min(j, k_erase)
                        key = ((r, c), p2)
                        target = by_index.setdefault(j, {})
                        if total < target.get(key, 1 << 30):
                            target[key] = total
            states = nxt
            k += 1

    start_pos = None if before.wrap else (before.row, before.col)
    results = [search(before.cells, start_pos, before.pen, 0)]
    # Or clear first, in any background the new screen has.
    for bg in {cell[2] for row in after.cells for cell in row}:
        n, pen = pen_cost(before.pen, (" ", before.pen[0], bg, frozenset()))
        cleared = [[(" ", None, bg, frozenset())] * COLS for _ in range(ROWS)]
        results.append(search(cleared, (0, 0), pen, n + len(cap("clear"))))
    # Or erase from a row's start, or from its first change, to the end of
    # the screen, in any background the new screen has from there.
    starts = set()
    for r in range(ROWS):
        starts.add((r, 0))
        first = next((c for c in range(COLS) if look(before.cells[r][c]) != look(after.cells[r][c])), None)
        if first:
            starts.add((r, first))
    for r, c in sorted(starts):
        rest = [after.cells[rr][cc] for rr in range(r, ROWS) for cc in range(c if rr == r else 0, COLS)]
        for bg in {cell[2] for cell in rest if look(cell)[0] == " " and 7 not in cell[3]}:
            cells = [list(row) for row in before.cells]
            for rr in range(r, ROWS):
                for cc in range(c if rr == r else 0, COLS):
                    cells[rr][cc] = (" ", None, bg, frozenset())
            results.append(search(cells, start_pos, before.pen, 0, (r, c, bg)))
    best = 1 << 30
    for total, states in results:
        for (pos, _), cost in states.items():
            end = cost
            if after.cursor_on:
                end += move_cost(pos, after.row, after.col) + (0 if before.cursor_on else len(cap("cnorm")))
            elif before.cursor_on:
                end += len(cap("civis"))
            best = min(best, end)
    return best


# ---------------------------------------------------------------------------

def answer(fd, chunk, cell=(0, 0)):
    """Answers the game's start-up question as a terminal does at once: the
    cell size where it has one, and its device attributes (no graphics)."""
    if b"\x1b[16t" in chunk and cell[0]:
        os.write(fd, f"\x1b[6;{cell[1]};{cell[0]}t".encode())
    if b"\x1b[c" in chunk:
        os.write(fd, b"\x1b[?62;22c")
    return chunk


class Game:
    def __init__(self, argv, env):
        self.workdir = tempfile.mkdtemp(prefix="valtakoura-bench-")
        self.started = time.monotonic()
        self.pid, self.fd = spawn(argv, env, self.workdir)
        self.screen = Screen()
        self.out = bytearray()

    def take(self, chunk):
        self.out += answer(self.fd, chunk)
        self.screen.feed(chunk)

    def read_until_quiet(self, quiet=0.15, limit=10.0):
        """Reads until nothing has come for `quiet` seconds; returns the bytes
        and the time the last of them arrived."""
        got, last = bytearray(), None
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.fd], [], [], quiet)
            if not ready:
                if got:
                    break
                continue
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            got += chunk
            last = time.monotonic()
            self.take(chunk)
        return bytes(got), last

    def wait_for(self, text, limit=10.0):
        deadline = time.monotonic() + limit
        while text not in self.out and time.monotonic() < deadline:
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if ready:
                self.take(os.read(self.fd, 65536))
        if text not in self.out:
            raise SystemExit(f"timed out waiting for {text!r}")
        return time.monotonic()

    def send(self, data):
        os.write(self.fd, data)

    def update(self, key):
        """(bytes sent, fewest bytes) for the update a key brings."""
        before = self.screen.copy()
        self.send(key)
        got, _ = self.read_until_quiet()
        oflag = termios.tcgetattr(self.fd)[1]
        LINE_FEED_DOWN[0] = not (oflag & termios.OPOST) or not (oflag & termios.ONLCR)
        return len(got), fewest(before, self.screen)

    def schedstat(self):
        return schedstat(self.pid)

    def idle(self, seconds=5.0):
        cpu0, runs0 = self.schedstat()
        time.sleep(seconds)
        cpu1, runs1 = self.schedstat()
        return (cpu1 - cpu0) / 1e6, runs1 - runs0

    def peak_kib(self):
        return peak_kib(self.pid)

    def close(self):
        try:
            os.kill(self.pid, 15)
            os.waitpid(self.pid, 0)
        except OSError:
            pass


def schedstat(pid):
    """CPU nanoseconds and times run, over every thread."""
    cpu = runs = 0
    task = f"/proc/{pid}/task"
    for tid in os.listdir(task):
        with open(f"{task}/{tid}/schedstat") as f:
            fields = f.read().split()
        cpu += int(fields[0])
        runs += int(fields[2])
    return cpu, runs


def cpu_seconds(pid):
    return schedstat(pid)[0] / 1e9


def peak_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


# What a terminal game has no use for: the window's SDL2 and what it pulls in.
WINDOW_LIBRARIES = re.compile(r"lib(SDL2|pulse|X11|xcb|wayland)[^/]*\.so")
MENU_ITEMS = ["UUSI PELI", "LATAA PELI", "STORY", "INFO", "EXIT"]


def mapped_libraries(pid):
    with open(f"/proc/{pid}/maps") as f:
        return sorted({line.split()[-1] for line in f if ".so" in line.split()[-1]})


def start_once(argv, env, last_text):
    """(ms to the last byte of the first screen, peak KiB, mapped libraries)
    of one start; the last byte is the one after which nothing comes for
    0.15 s, once last_text has come (None: the program's end)."""
    g = Game(argv, env)
    try:
        got, last = bytearray(), None
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if not select.select([g.fd], [], [], 0.15)[0]:
                if last_text is None or last_text in got:
                    break
                continue
            try:
                chunk = os.read(g.fd, 65536)
            except OSError:
                chunk = b""
            if not chunk:
                if last_text is None:  # ended: its last byte is its end
                    last = time.monotonic()
                break
            got += chunk
            last = time.monotonic()
            # Only what a terminal must answer at once: the screen is read
            # after the clock has stopped, so that reading it is not timed.
            answer(g.fd, chunk)
        if last is None or (last_text is not None and last_text not in got):
            raise SystemExit(f"{argv[0]} did not show {last_text!r}")
        if last_text is None:
            os.waitpid(g.pid, 0)
            return (last - g.started) * 1000, 0, []
        return (last - g.started) * 1000, g.peak_kib(), mapped_libraries(g.pid)
    finally:
        g.close()
        os.close(g.fd)
        shutil.rmtree(g.workdir, ignore_errors=True)


def start_up_side_by_side(binary, rounds=51):
    env = dict(os.environ, TERM=TERM, VALTAKOURA_CLOCK="43200")
    dialog = shutil.which("dialog")
    runs = {"valtakoura": ([binary, "NOFOTO"], b"EXIT")}
    if dialog:
        menu = [x for item in MENU_ITEMS for x in (item, "")]
        runs["dialog"] = ([dialog, "--menu", "Valtakoura II", "0", "0", "0", *menu], b"Cancel")
    runs["/bin/true"] = (["/bin/true"], None)
    times = {name: [] for name in runs}
    peaks = {name: [] for name in runs}
    libraries = []
    for _ in range(rounds):
        for name, (argv, last_text) in runs.items():
            ms, peak, mapped = start_once(argv, env, last_text)
            times[name].append(ms)
            peaks[name].append(peak)
            if name == "valtakoura":
                libraries = mapped
    for name in runs:
        memory = f", peak memory {statistics.median(peaks[name]) / 1024:.1f} MiB" if name != "/bin/true" else ""
        print(f"start-up to the last byte of the title, {rounds} runs: {name} median"
              f" {statistics.median(times[name]):.1f} ms{memory}")
    if dialog:
        # Each round's own ratio, the two started one after the other under
        # the same load; the middle half of them says how much it wanders.
        ratios = sorted(g / d for g, d in zip(times["valtakoura"], times["dialog"]))
        quarter = len(ratios) // 4
        print(f"valtakoura against dialog: start-up {statistics.median(ratios):.2f} x (the middle half of the rounds"
              f" {ratios[quarter]:.2f}-{ratios[-quarter - 1]:.2f} x),"
              f" peak memory {statistics.median(peaks['valtakoura']) / statistics.median(peaks['dialog']):.2f} x")
    else:
        print("dialog: not measured (not installed; tools/install-deps.sh installs it)")
    unwanted = [lib for lib in libraries if WINDOW_LIBRARIES.search(lib)]
    print(f"shared libraries mapped at the title: {len(libraries)}, of the window's (SDL2, PulseAudio, X11,"
          f" Wayland): {', '.join(os.path.basename(lib) for lib in unwanted) or 'none'}")


def window_bench(binary):
    if not (shutil.which("Xvfb") and shutil.which("xdotool") and shutil.which("setxkbmap")):
        print("window: not measured (needs Xvfb, xdotool and setxkbmap)")
        return
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
    from window_harness import WindowGame

    def idle(what):
        time.sleep(0.5)
        before = cpu_seconds(g.game.pid)
        time.sleep(5)
        print(f"window: CPU while waiting 5 s {what}: {(cpu_seconds(g.game.pid) - before) * 1000:.0f} ms")

    with WindowGame(binary, "--window", "NOFOTO") as g:
        print(f"window: start-up until it is shown: {g.shown_after * 1000:.0f} ms")
        idle("at the title")
        g.keys("Return")
        idle("on the game screen")
        # The prompt's cursor blinks: the window wakes only at its turns.
        g.keys("Escape")
        idle("at a typed-line prompt")
        print(f"window: peak memory: {peak_kib(g.game.pid)} KiB")


# (what, environment, pixels of a cell)
PICTURE_MODES = [
    ("symbols, 256 colours", {"TERM": "xterm-256color"}, (0, 0)),
    ("symbols, 24-bit colour", {"TERM": "xterm-256color", "COLORTERM": "truecolor"}, (0, 0)),
    ("symbols, 8 colours", {"TERM": "xterm"}, (0, 0)),
    ("sixel, 10 x 20 cells (scale 2)", {"VALTAKOURA_PICTURES": "sixel"}, (10, 20)),
    ("kitty, 10 x 20 cells (scale 2)", {"VALTAKOURA_PICTURES": "kitty"}, (10, 20)),
    ("iTerm2, 10 x 20 cells (scale 2)", {"VALTAKOURA_PICTURES": "iterm"}, (10, 20)),
    ("sixel, 16 x 32 cells (scale 4)", {"VALTAKOURA_PICTURES": "sixel"}, (16, 32)),
    ("kitty, 16 x 32 cells (scale 4)", {"VALTAKOURA_PICTURES": "kitty"}, (16, 32)),
]


def process_cpu_seconds(pid):
    """User and system time of the whole process, threads that have ended
    included."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def page_png_base64(png):
    """The base64 size of an indexed PNG of the game's, brought back to the
    320 x 200 page: every scale-th pixel of its centre, the same palette and
    row filters, packed as tightly as zlib can."""
    i, idat, plte = 8, b"", b""
    while i < len(png):
        n = struct.unpack(">I", png[i:i + 4])[0]
        kind, data = png[i + 4:i + 8], png[i + 8:i + 8 + n]
        if kind == b"IHDR":
            width, height = struct.unpack(">II", data[:8])
        elif kind == b"PLTE":
            plte = data
        elif kind == b"IDAT":
            idat += data
        i += 12 + n
    raw = zlib.decompress(idat)
    rows, above = [], bytes(width)
    for y in range(height):
        line = raw[y * (width + 1) + 1:(y + 1) * (width + 1)]
        kind = raw[y * (width + 1)]
        if kind == 2:
            line = bytes((a + b) & 255 for a, b in zip(line, above))
        elif kind == 1:
            line = bytes(itertools.accumulate(line, lambda a, b: (a + b) & 255))
        rows.append(line)
        above = line
    scale = min(width // 320, height // 200)
    x0, y0 = (width - 320 * scale) // 2, (height - 200 * scale) // 2
    # Filtered as the game filters: a row like the one above by "Up", the
    # others by "Sub".
    page, above = b"", None
    for y in range(200):
        line = rows[y0 + y * scale][x0:x0 + 320 * scale:scale]
        if line == above:
            page += b"\2" + bytes(320)
        else:
            page += b"\1" + line[:1] + bytes((b - a) & 255 for a, b in zip(line, line[1:]))
        above = line

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    small = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">II", 320, 200) + b"\x08\x03\0\0\0") +
             chunk(b"PLTE", plte) + chunk(b"IDAT", zlib.compress(page, 9)) + chunk(b"IEND", b""))
    return len(base64.b64encode(small))


def frame_png(frame):
    """The PNG a kitty or iTerm2 frame carries, or None."""
    m = re.search(rb"\x1b\]1337;File=[^:]*:([A-Za-z0-9+/=]*)\x07", frame)
    if m:
        return base64.b64decode(m.group(1))
    chunks = re.findall(rb"\x1b_Gm=1;([A-Za-z0-9+/=]*)\x1b\\", frame)
    return base64.b64decode(b"".join(chunks)) if chunks else None


def colour_shift(binary, env, cell):
    """(frames, CPU ms a frame, bytes a frame, seconds, the page alone) of
    the second picture's colour shift. A frame is a burst of output: the
    shift sends one every 40 ms. The page alone: for symbols, the fewest
    bytes of every 25th frame's change (a minute's search each, left out
    in 24-bit colour, where it would take hours), worked out from the screens before
    and after, beside the bytes those frames took; for kitty and iTerm2,
    the base64 of their image brought back to 320 x 200 in the same
    encoding, beside the frames' image payloads."""
    base = {k: v for k, v in os.environ.items() if k not in ("COLORTERM", "TMUX", "STY", "TERM_PROGRAM")}
    base.update(TERM=TERM, VALTAKOURA_CLOCK="43200")
    base.update(env)
    workdir = tempfile.mkdtemp(prefix="valtakoura-bench-shift-")
    pid, fd = spawn([binary], base, workdir, cell)
    screen = Screen()
    try:
        # The first picture, waiting for a key.
        while select.select([fd], [], [], 0.5)[0]:
            chunk = os.read(fd, 1 << 20)
            answer(fd, chunk, cell)
            screen.feed(chunk)
        os.write(fd, b"x")
        before = process_cpu_seconds(pid)
        start = time.monotonic()
        frames, last = [], None
        while select.select([fd], [], [], 0.5)[0]:
            chunk = os.read(fd, 1 << 20)
            now = time.monotonic()
            if last is None or now - last > 0.015:
                frames.append(b"")
            frames[-1] += chunk
            last = now
        cpu = process_cpu_seconds(pid) - before
    finally:
        os.kill(pid, 15)
        os.waitpid(pid, 0)
        os.close(fd)
        shutil.rmtree(workdir, ignore_errors=True)
    n = max(len(frames), 1)
    sent = sum(len(f) for f in frames)
    least = None
    if "COLORTERM" in env:
        pass  # every cell a pen of its own: the search would take hours
    elif "VALTAKOURA_PICTURES" not in env:
        # The first frame is a new picture; the shift's changes follow.
        took = fewest_total = 0
        for k, frame in enumerate(frames):
            old = screen.copy()
            screen.feed(frame)
            if k > 0 and k % 25 == 0:
                took += len(frame)
                fewest_total += fewest(old, screen)
        least = (took, fewest_total)
    else:
        images = [(frame_png(f), f) for f in frames[1::10]]
        images = [(png, f) for png, f in images if png and png[1:4] == b"PNG"]
        if images:
            payload = sum(len(base64.b64encode(png)) for png, _ in images)
            least = (payload, sum(page_png_base64(png) for png, _ in images))
    return len(frames), cpu * 1000 / n, sent / n, (last or start) - start, least


def percentiles(values):
    values = sorted(values)
    p99 = values[min(len(values) - 1, int(len(values) * 0.99))]
    return f"median {statistics.median(values):.2f} ms, p99 {p99:.2f} ms, worst {values[-1]:.2f} ms"


class Echo(Game):
    """cat echoing through the same kind of pty, the line discipline out of
    the way: the part of a key's latency that is not the game's."""

    def __init__(self):
        super().__init__(["/bin/sh", "-c", "stty raw -echo; echo READY; exec cat"], dict(os.environ, TERM=TERM))
        self.wait_for(b"READY")
        self.read_until_quiet(quiet=0.05)

    def key_ms(self, key):
        sent = time.monotonic()
        self.send(key)
        got = b""
        while len(got) < len(key):
            select.select([self.fd], [], [], 1.0)
            got += os.read(self.fd, 64)
        return (time.monotonic() - sent) * 1000


def web_bench():
    """The browser game's bundle and page, where it has been built."""
    here = os.path.dirname(os.path.abspath(__file__))
    dist = os.path.join(here, "..", "build-web", "dist")
    if not os.path.isdir(dist):
        print("no browser game in build-web/dist (./play --web builds it): its figures are left out")
        return
    # What each part of the bundle costs, gzipped; the wasm's code by the
    # libraries it comes from, where the build left its symbol map.
    total = 0
    for name in sorted(os.listdir(dist)):
        with open(os.path.join(dist, name), "rb") as f:
            size = len(gzip.compress(f.read(), 9))
        print(f"  {name}: {size / 1024:.1f} KiB gzipped")
        total += size
    print(f"the bundle, every file gzipped: {total / 1024:.0f} KiB")
    wasm_parts(os.path.join(dist, "valtakoura.wasm"), os.path.join(dist, "..", "linked", "valtakoura.js.symbols"))
    if shutil.which("node") is None:
        print("no node: the page's figures are left out")
        return
    # js-dos, which the page is measured beside, comes from npm.
    subprocess.run([os.path.join(here, "install-deps.sh"), "--with-bench"], check=False)
    subprocess.run(["node", os.path.join(here, "bench_web.js")], check=False)


def wasm_parts(wasm, symbols):
    """The wasm's code by where it comes from, each part gzipped alone (so
    the parts add up to a little more than the whole)."""
    if not os.path.exists(symbols):
        return
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import wait_paths
    with open(wasm, "rb") as f:
        data = f.read()
    module = wait_paths.Module(data)
    names = wait_paths.read_symbols(symbols)
    waiting = wait_paths.instrumented(data, names) or set()
    imported = len(module.imports)
    parts = {"its data (the texts, the font, tables)": bytearray(module.data)}
    for k, (_, body) in enumerate(module.bodies):
        name = names.get(imported + k, "")
        head = name.split("(")[0]
        if name in waiting:
            part = "the functions that can wait (Asyncify's code is in them)"
        elif head.startswith("asyncify_"):
            part = "Asyncify's runtime"
        elif head.startswith(("std::", "__cxxabiv1::", "__cxa_", "operator new", "operator delete")) or " std::" in head[:40]:
            part = "the C++ library"
        elif head.replace("_", "").isalnum() and (head.islower() or head.startswith("_")):
            part = "the C library (and C-named game functions)"
        else:
            part = "the game"
        parts.setdefault(part, bytearray()).extend(body)
    for part, code in sorted(parts.items(), key=lambda p: -len(p[1])):
        print(f"  wasm: {part}: {len(code) / 1024:.0f} KiB, {len(gzip.compress(bytes(code), 9)) / 1024:.1f} KiB gzipped")


def main():
    if sys.argv[1:] == ["--web"]:
        web_bench()
        return
    args = [a for a in sys.argv[1:] if a != "--start-up"]
    binary = os.path.abspath(args[0] if args else "build/src/valtakoura")
    curses.setupterm(TERM)
    if "--start-up" in sys.argv[1:]:
        start_up_side_by_side(binary)
        return
    g = Game([binary, "NOFOTO"], dict(os.environ, TERM=TERM, VALTAKOURA_CLOCK="43200"))
    rows = []
    try:
        ready = g.wait_for(b"EXIT")
        g.read_until_quiet()
        print(f"start-up to the title screen: {(ready - g.started) * 1000:.1f} ms")
        idle = {"the main menu": g.idle()}

        rows.append(("one highlight step on the title menu", *g.update(DOWN)))
        g.update(UP)

        # Each key to the game, then one to cat: both under the same load.
        latencies, floor = [], []
        echo = Echo()
        try:
            for i in range(300):
                key = DOWN if i % 2 == 0 else UP
                sent = time.monotonic()
                g.send(key)
                _, last = g.read_until_quiet(quiet=0.02)
                if last:
                    latencies.append((last - sent) * 1000)
                floor.append(echo.key_ms(key))
        finally:
            echo.close()

        rows.append(("title → game screen", *g.update(ENTER)))
        idle["the game screen"] = g.idle()
        rows.append(("one highlight step on the game screen", *g.update(DOWN)))
        g.update(UP)
        rows.append(("Esc → \"Oletko varma ? (k/e)\"", *g.update(ESC)))
        idle["a typed-line prompt"] = g.idle()
        g.update(b"e")
        g.update(ENTER)
        g.update(UP)  # Seuraava viikko
        rows.append(("game screen → the week report", *g.update(ENTER)))
        rows.append(("the week report → its first question", *g.update(b"x")))
        peak = g.peak_kib()
    finally:
        g.close()

    for where, (ms, runs) in idle.items():
        print(f"waiting 5 s on {where}: {ms:.3f} ms of CPU, {runs} wake-ups")
    for what, sent, least in rows:
        print(f"bytes for {what}: {sent} (fewest {least})")
    print(f"key to finished update, {len(latencies)} keys: {percentiles(latencies)}")
    print(f"key to echo by cat through a pty, the same 300 keys: {percentiles(floor)}")
    print(f"peak memory: {peak} KiB")
    start_up_side_by_side(binary)
    window_bench(binary)
    web_bench()
    for what, env, cell in PICTURE_MODES:
        frames, cpu, size, seconds, least = colour_shift(binary, env, cell)
        line = (f"colour shift in {what}: {frames} frames in {seconds:.2f} s, {cpu:.1f} ms CPU and"
                f" {size / 1024:.1f} KiB a frame")
        if least and "VALTAKOURA_PICTURES" in env:
            line += f"; its image {least[0] / 1024:.1f} KiB where the page alone takes {least[1] / 1024:.1f} KiB"
        elif least:
            line += f"; every 25th frame {least[0]} bytes where the change needs {least[1]}"
        if least:
            line += f" ({least[0] / max(least[1], 1):.2f} x)"
        print(line)


if __name__ == "__main__":
    main()
