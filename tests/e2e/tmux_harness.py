"""Runs the real game in a detached tmux pane of 80 x 25 and reads it back.

Each Pane has its own tmux server (socket) and its own working directory,
so tests can run side by side. Typical use:

    with Pane("title", binary) as p:
        p.run_game("NOFOTO")
        p.wait_for("UUSI PELI")
        p.keys("Down")
        assert p.style_of("LATAA PELI").fg == "38;5;34"

Where a test checks what a line says, it compares the whole row (row_is),
so that text growing at either end is caught.

Every wait polls capture-pane until the text shows up or the time runs out;
a timeout fails with the whole pane printed.
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field

DEFAULT_TIMEOUT = 5.0
# A sanitizer build runs the game several times slower, and every wait
# stretches with it; nothing that checks a speed uses this.
SLOWDOWN = float(os.environ.get("VALTAKOURA_TEST_SLOWDOWN") or 1)


def stretched(seconds):
    """A wait's timeout for the build under test."""
    return seconds * SLOWDOWN


class E2EFailure(AssertionError):
    pass


def without_desktop_language(env):
    """The environment with none of the variables that choose the game's
    language but LANG, as C.UTF-8: a test names its language itself and
    never plays in the developer's desktop language."""
    chosen = {k: v for k, v in env.items() if k not in ("LANGUAGE", "LC_ALL", "LC_MESSAGES")}
    chosen["LANG"] = "C.UTF-8"
    return chosen


@dataclass
class Style:
    fg: str = ""  # SGR text of the colour: "38;5;34", "32", "" for the default
    bg: str = ""
    attrs: set = field(default_factory=set)  # "bold", "dim", "blink", "reverse"


def _apply_sgr(style, params):
    codes = [p for p in params.split(";")] if params else ["0"]
    i = 0
    while i < len(codes):
        c = int(codes[i] or "0")
        if c == 0:
            style.fg, style.bg, style.attrs = "", "", set()
        elif c == 1:
            style.attrs.add("bold")
        elif c == 2:
            style.attrs.add("dim")
        elif c == 5:
            style.attrs.add("blink")
        elif c == 7:
            style.attrs.add("reverse")
        elif c == 22:
            style.attrs -= {"bold", "dim"}
        elif c == 25:
            style.attrs.discard("blink")
        elif c == 27:
            style.attrs.discard("reverse")
        elif c in (38, 48) and i + 1 < len(codes):
            n = 3 if codes[i + 1] == "5" else 5
            text = ";".join(codes[i : i + n])
            if c == 38:
                style.fg = text
            else:
                style.bg = text
            i += n - 1
        elif c == 39:
            style.fg = ""
        elif c == 49:
            style.bg = ""
        elif 30 <= c <= 37 or 90 <= c <= 97:
            style.fg = str(c)
        elif 40 <= c <= 47 or 100 <= c <= 107:
            style.bg = str(c)
        i += 1


def parse_capture(text):
    """capture-pane -e output -> rows of (character, Style)."""
    rows = []
    style = Style()
    for line in text.split("\n"):
        row = []
        for m in re.finditer(r"\x1b\[([0-9;]*)m|\x1b[^\[]|(.)", line):
            if m.group(2) is not None:
                row.append((m.group(2), Style(style.fg, style.bg, set(style.attrs))))
            elif m.group(1) is not None:
                _apply_sgr(style, m.group(1))
        rows.append(row)
    return rows


class Pane:
    def __init__(self, name, binary, cols=80, rows=25):
        self.binary = os.path.abspath(binary)
        self.cols, self.rows = cols, rows
        self.workdir = tempfile.mkdtemp(prefix=f"vk-{name}-")
        # One server per pane, its socket in a directory of its own: a server
        # just killed may still hold a reused socket, and tmux leaves the
        # socket file behind when it is killed.
        self.sockdir = tempfile.mkdtemp(prefix="vk-tmux-")
        self.socket = os.path.join(self.sockdir, "socket")
        self.config = os.path.join(self.workdir, ".tmux.conf")
        term = "tmux-256color" if _has_terminfo("tmux-256color") else "screen-256color"
        with open(self.config, "w") as f:
            f.write("set -g status off\n")
            f.write("set -g escape-time 0\n")
            f.write(f"set -g default-terminal {term}\n")
            f.write("set -g history-limit 100\n")
        self.started = False

    # -- tmux plumbing ----------------------------------------------------
    def tmux(self, *args, check=True):
        # The server's environment is every pane's.
        env = without_desktop_language(os.environ)
        env.pop("TMUX", None)
        r = subprocess.run(["tmux", "-u", "-S", self.socket, "-f", self.config, *args],
                           capture_output=True, text=True, env=env)
        if check and r.returncode != 0:
            raise E2EFailure(f"tmux {' '.join(args)} failed: {r.stderr.strip()}")
        return r.stdout

    def _start(self, command, env):
        base = {"LANG": "C.UTF-8", "VALTAKOURA_CLOCK": "43200"}
        base.update(env or {})
        args = ["new-session", "-d", "-x", str(self.cols), "-y", str(self.rows), "-c", self.workdir]
        for k, v in base.items():
            args += ["-e", f"{k}={v}"]
        self.tmux(*args, command)
        self.started = True

    def run_game(self, *game_args, env=None, prefix="", suffix=""):
        """Starts the game as the pane's command; its exit status is printed
        as EXIT=<n> after it ends and the pane stays open (by a sleep, not
        remain-on-exit, whose notice would scroll the pane)."""
        cmd = " ".join([prefix, shlex.quote(self.binary), *map(shlex.quote, game_args), suffix]).strip()
        self._start(f"sh -c {shlex.quote(cmd + '; echo EXIT=$?; exec sleep 3600')}", env)

    def run_shell(self, env=None):
        """An interactive sh in the pane, at its prompt "PROMPT> "."""
        self._start("sh -i", env)
        self.wait_until(lambda: self.text() != [""], "the shell")
        self.type_line("PS1='PROMPT> '")
        self.wait_for("PROMPT>")

    def type_line(self, line):
        self.tmux("send-keys", "-l", line)
        self.tmux("send-keys", "Enter")

    def game_command(self, *game_args):
        return " ".join([shlex.quote(self.binary), *map(shlex.quote, game_args)])

    def keys(self, *names):
        """tmux key names: Up, Down, Enter, Escape, C-z, or plain letters."""
        for name in names:
            self.tmux("send-keys", name)

    def type(self, text):
        self.tmux("send-keys", "-l", text)

    def through_week_end(self, new_week, answer, on_question=None, timeout=20):
        """Gives every wait of a week's end a key and every question (a last
        line ending in "???") the answer, until a row shows new_week. Returns
        the screens passed on the way; on_question(lines) sees each question."""
        deadline = time.monotonic() + stretched(timeout)
        seen = []
        while not any(new_week in line for line in self.text()):
            check(time.monotonic() < deadline, "the week's end did not come back to the game screen", self)
            before = self.text()
            seen.append(before)
            lines = [line for line in before if line.strip()]
            if lines and lines[-1].rstrip().endswith("???"):
                if on_question:
                    on_question(lines)
                self.type_line(answer)
            else:
                self.keys("x")
            try:
                self.wait_until(lambda: self.text() != before, "the screen to change", timeout=2)
            except AssertionError:
                pass
        return seen

    def send_bytes(self, data):
        """Raw bytes, as a terminal of any kind might send them."""
        self.tmux("send-keys", "-H", *(f"{b:02x}" for b in data))

    def resize(self, cols, rows):
        self.tmux("resize-window", "-x", str(cols), "-y", str(rows))

    # -- reading the pane ---------------------------------------------------
    def text(self):
        return self.tmux("capture-pane", "-p").rstrip("\n").split("\n")

    def coloured(self):
        return parse_capture(self.tmux("capture-pane", "-e", "-p"))

    def looks(self):
        """The pane as the eye sees it, trailing blanks kept: a blank's
        foreground and bold are not seen, so only its background counts."""
        out = []
        for row in parse_capture(self.tmux("capture-pane", "-e", "-p", "-N"))[:self.rows]:
            out.append([(" ", st.bg) if ch == " " and "reverse" not in st.attrs
                        else (ch, st.fg, st.bg, frozenset(st.attrs)) for ch, st in row])
        return out

    def row(self, n):
        """The whole text of row n (from 1), trailing blanks left out."""
        lines = self.text()
        return lines[n - 1].rstrip() if n <= len(lines) else ""

    def row_is(self, n, text):
        """Whether row n holds exactly text and nothing more."""
        return self.row(n) == text.rstrip()

    def wait_row(self, n, text, timeout=DEFAULT_TIMEOUT):
        """Waits until row n holds exactly text and nothing more."""
        self.wait_until(lambda: self.row_is(n, text), f"row {n} to read {text!r}", timeout)

    def wait_for_row(self, text, timeout=DEFAULT_TIMEOUT):
        """Waits until some row holds exactly text; returns its number."""
        found = []

        def look():
            found[:] = [i + 1 for i, line in enumerate(self.text()) if line.rstrip() == text.rstrip()]
            return bool(found)

        self.wait_until(look, f"a row reading {text!r}", timeout)
        return found[0]

    def dump(self):
        return "\n".join(f"{i + 1:2}|{line}" for i, line in enumerate(self.text()))

    def wait_until(self, predicate, what, timeout=DEFAULT_TIMEOUT):
        end = time.monotonic() + stretched(timeout)
        while True:
            if predicate():
                return
            if time.monotonic() > end:
                raise E2EFailure(f"timed out waiting for {what}; the pane:\n{self.dump()}")
            time.sleep(0.03)

    def wait_for(self, text, timeout=DEFAULT_TIMEOUT):
        self.wait_until(lambda: any(text in line for line in self.text()), repr(text), timeout)

    def wait_gone(self, text, timeout=DEFAULT_TIMEOUT):
        self.wait_until(lambda: not any(text in line for line in self.text()), f"{text!r} to go", timeout)

    def find(self, text):
        """(row, column) of the first place text stands, both from 1, or None."""
        for r, line in enumerate(self.text()):
            c = line.find(text)
            if c >= 0:
                return r + 1, c + 1
        return None

    def style_at(self, row, col):
        rows = self.coloured()
        return rows[row - 1][col - 1][1]

    def style_of(self, text):
        where = self.find(text)
        if where is None:
            raise E2EFailure(f"{text!r} is not on the pane:\n{self.dump()}")
        return self.style_at(*where)

    def cursor(self):
        """(visible, row, column) of the pane's cursor, row and column from 1."""
        flag, x, y = self.tmux("display-message", "-p", "#{cursor_flag} #{cursor_x} #{cursor_y}").split()
        return flag == "1", int(y) + 1, int(x) + 1

    def exit_status(self, timeout=DEFAULT_TIMEOUT):
        """The status printed by run_game's EXIT= line."""
        found = []

        def done():
            for line in self.text():
                m = re.search(r"EXIT=(\d+)", line)
                if m:
                    found.append(int(m.group(1)))
                    return True
            return False

        self.wait_until(done, "the game to end", timeout)
        return found[0]

    def shell_pid(self):
        return int(self.tmux("display-message", "-p", "#{pane_pid}").strip())

    def game_pid(self, timeout=DEFAULT_TIMEOUT):
        """The game process: the one below the pane's shell that runs the
        binary, also where a tracer stands between them."""
        found = []

        def look():
            below = _children(self.shell_pid())
            while below:
                pid = below.pop()
                try:
                    if os.readlink(f"/proc/{pid}/exe") == self.binary:
                        found.append(pid)
                        return True
                except OSError:
                    pass
                below += _children(pid)
            return False

        self.wait_until(look, "the game process", timeout)
        return found[0]

    def close(self):
        if self.started:
            self.tmux("kill-server", check=False)
        shutil.rmtree(self.workdir, ignore_errors=True)
        shutil.rmtree(self.sockdir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def _children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(x) for x in f.read().split()]
    except OSError:
        return []


def _has_terminfo(name):
    return subprocess.run(["infocmp", name], capture_output=True).returncode == 0


def check(condition, message, pane=None):
    if not condition:
        raise E2EFailure(message + ("\n" + pane.dump() if pane else ""))


def inside_fsync(pid):
    """Whether the process is held at its fsync (syscall 74), as strace's
    inject=fsync:delay_enter holds it."""
    try:
        with open(f"/proc/{pid}/syscall") as f:
            return f.read().split()[0] == "74"
    except OSError:
        return False


def main(tests):
    """python3 test_x.py BINARY [name...]: runs the named tests (all without names)."""
    if len(sys.argv) < 2:
        sys.exit(f"usage: {sys.argv[0]} BINARY [test...]")
    binary = sys.argv[1]
    chosen = sys.argv[2:] or list(tests)
    failed = 0
    for name in chosen:
        start = time.monotonic()
        try:
            tests[name](binary)
            print(f"ok   {name} ({time.monotonic() - start:.1f} s)")
        except Exception as e:  # one failing test must not hide the others
            failed += 1
            print(f"FAIL {name}: {e}")
    sys.exit(1 if failed else 0)
