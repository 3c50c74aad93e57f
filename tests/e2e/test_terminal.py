"""How the game treats the terminal: none at all, an 8-colour one, a window
too small, signals and suspension, keys the game has no use for and bytes
that are no keys at all."""

import fcntl
import itertools
import os
import random
import re
import select
import shutil
import signal
import struct
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import Pane, check, main, stretched  # noqa: E402

GREEN = "38;5;34"       # text colour 2 on a 256-colour terminal
LIGHT_GREY = "38;5;248"  # text colour 7
MENU = ["UUSI PELI", "LATAA PELI", "STORY", "INFO", "EXIT"]
GAME_MENU = ["Eduskuntatalo", "Kansanedustajat", "Budjetti", "Urheilu", "Sotilaat", "Verot/tullit/lisät", "Imago",
             "Sotatilanne", "Armeija", "Help!!!", "Tallenna peli", "Seuraava viikko"]


def highlighted(p):
    return [row for row in MENU if p.style_of(row).fg == GREEN]


def start_title(p, *args, **kw):
    p.run_game("NOFOTO", *args, **kw)
    p.wait_for("UUSI PELI")


def on_game_screen(p):
    return p.row(1).startswith("Viikko") and p.row_is(22, "NUOLET | ENTER | ESC")


def no_usable_terminal(binary):
    # Each way: one line on stderr, a non-zero status, and no game.
    cases = [
        ("stdin-not-a-tty", "", "</dev/null"),
        ("stdout-not-a-tty", "", ">out.txt"),
        ("unknown-term", "TERM=no-such-terminal", ""),
        ("no-term", "env -u TERM", ""),
        ("dumb", "TERM=dumb", ""),  # no cursor addressing
    ]
    for name, prefix, redirect in cases:
        with Pane("notty", binary) as p:
            p.run_game("NOFOTO", prefix=prefix, suffix=f"{redirect} 2>err.txt")
            status = p.exit_status()
            check(status == 1, f"{name}: status {status}", p)
            with open(os.path.join(p.workdir, "err.txt")) as f:
                err = f.read()
            check(err.count("\n") == 1 and err.endswith("\n"), f"{name}: stderr is {err!r}", p)
            check(not any("UUSI PELI" in l for l in p.text()), f"{name}: the game ran", p)


def eight_colour_terminal(binary):
    with Pane("screen", binary) as p:
        p.run_game("NOFOTO", prefix="TERM=screen", suffix="2>err.txt")
        p.wait_for("UUSI PELI")
        check(p.find("╔══════════════╗") == (11, 32), "frame glyphs lost", p)
        green = p.style_of("UUSI PELI")
        check(green.fg == "32", f"highlight is {green}", p)
        # Dark grey on black must stay visible and apart from light grey.
        grey = p.style_of("LATAA PELI")
        light = p.style_of("Kaikki oikeudet")
        check(grey.fg not in ("30", "40") and grey.fg != grey.bg, f"dark grey is {grey}", p)
        check((grey.fg, grey.attrs) != (light.fg, light.attrs), f"dark grey {grey} looks like light grey {light}", p)
        check(light.bg == "40", f"background is {light.bg!r}, not black", p)
        p.keys("Down")
        p.wait_until(lambda: p.style_of("LATAA PELI").fg == "32", "the highlight to move")
        p.keys("Down", "Down", "Down", "Enter")
        check(p.exit_status() == 0, "exit status", p)
        with open(os.path.join(p.workdir, "err.txt")) as f:
            check(f.read() == "", "errors on stderr", p)


def monochrome_terminal(binary):
    # No colours at all: the highlighted row of each menu carries an
    # attribute the others lack.
    def marked(p, rows):
        return [row for row in rows if p.style_of(row).attrs]

    with Pane("mono", binary) as p:
        p.run_game("NOFOTO", prefix="TERM=vt100")
        p.wait_for("UUSI PELI")
        check(all(p.style_of(row).fg == "" for row in MENU), "colours on a terminal without them", p)
        check(marked(p, MENU) == ["UUSI PELI"], f"marked rows {marked(p, MENU)}", p)
        p.keys("Down")
        p.wait_until(lambda: marked(p, MENU) == ["LATAA PELI"], "the mark to move")
        p.keys("Up", "Enter")
        p.wait_row(22, "NUOLET | ENTER | ESC")
        game_menu = ["Eduskuntatalo", "Kansanedustajat", "Budjetti", "Urheilu", "Sotilaat"]
        check(marked(p, game_menu) == ["Eduskuntatalo"], f"marked rows {marked(p, game_menu)}", p)
        p.keys("Down")
        p.wait_until(lambda: marked(p, game_menu) == ["Kansanedustajat"], "the mark to move on the game screen")


def direct_colour_from_colorterm(binary):
    # xterm-256color that says it takes 24-bit colour: the text-mode colours
    # themselves.
    for value in ("truecolor", "24bit"):
        with Pane("direct", binary) as p:
            start_title(p, env={"COLORTERM": value})
            green = p.style_of("UUSI PELI")
            check((green.fg, green.bg) == ("38;2;0;170;0", "48;2;1;1;1"), f"{value}: highlight is {green}", p)
            p.keys("Down")
            p.wait_until(lambda: p.style_of("LATAA PELI").fg == "38;2;0;170;0", f"{value}: the highlight to move")


def glyphs_without_a_locale(binary):
    # No LANG at all: the C locale has no ä or ╔, yet the terminal shows them.
    with Pane("nolocale", binary) as p:
        p.run_game("NOFOTO", prefix="env -u LANG -u LC_ALL -u LC_CTYPE")
        p.wait_for("UUSI PELI")
        check(p.find("╔══════════════╗") == (11, 32), "frame glyphs lost", p)
        check(p.find("Tässä valikossa,") == (15, 1), "ä lost", p)


def small_window_notice(binary):
    with Pane("resize", binary) as p:
        p.run_game("NOFOTO")
        p.wait_for("UUSI PELI")
        p.keys("Down")
        p.wait_until(lambda: p.style_of("LATAA PELI").fg == "38;5;34", "LATAA PELI highlighted")
        p.resize(60, 20)
        p.wait_for("liian pieni")
        check(any("60 x 20" in l for l in p.text()), "the notice does not give the size", p)
        check(not any("UUSI PELI" in l for l in p.text()), "game still drawn", p)
        p.resize(80, 24)
        p.wait_for("UUSI PELI")
        # 24 rows: the screen's rows 1..24 from the top.
        check(p.find("(C) Rimpsu soft 1999") == (1, 1), "24-row window does not start at row 1", p)
        p.resize(100, 30)
        p.wait_until(lambda: p.find("(C) Rimpsu soft 1999") == (3, 11), "the screen centred in 100 x 30")
        p.resize(80, 25)
        p.wait_until(lambda: p.find("(C) Rimpsu soft 1999") == (1, 1), "the screen back at 80 x 25")
        check(not any("liian pieni" in l for l in p.text()), "notice left behind", p)
        # The game went on where it was.
        check(p.style_of("LATAA PELI").fg == "38;5;34", "highlight lost over the resize", p)
        p.keys("Down")
        p.wait_until(lambda: p.style_of("STORY").fg == "38;5;34", "keys after the resize")


def stty_modes(p):
    # The quotes keep the marker out of the typed line, which the screen
    # shows before the command has run.
    p.type_line('stty -a; echo STTY-""DONE')
    p.wait_for("STTY-DONE")
    text = " ".join(p.text())
    return {m for m in ("echo", "icanon", "isig", "icrnl", "opost") if re.search(rf"(^|\s){m}(\s|$)", text)}


def signals_restore_the_terminal(binary):
    for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGUSR1, signal.SIGALRM):
        with Pane("signal", binary) as p:
            p.run_shell()
            p.type_line(p.game_command("NOFOTO"))
            p.wait_for("UUSI PELI")
            pid = p.game_pid()
            os.kill(pid, sig)
            p.wait_until(lambda: not os.path.exists(f"/proc/{pid}"), "the game to die")
            p.wait_gone("UUSI PELI")  # back on the shell's own screen
            # It died of the signal itself, not of some exit of its own.
            p.type_line("echo STATUS=$?")
            p.wait_for(f"STATUS={128 + sig}")
            p.type_line("clear")
            p.wait_gone("STATUS=")
            modes = stty_modes(p)
            check(modes == {"echo", "icanon", "isig", "icrnl", "opost"},
                  f"after {sig.name} the terminal has only {sorted(modes)}", p)


# Each answer of same_modes_as_before is numbered: an earlier one may still
# be on the screen (the shell's screen comes back when the game ends).
MODES_ASKED = itertools.count(1)


def same_modes_as_before(p):
    """Whether the shell's terminal modes are the ones saved in before.txt."""
    n = next(MODES_ASKED)
    p.type_line(f'clear; stty -g >after.txt; cmp -s before.txt after.txt && echo MODES-""SAME-{n}. || echo MODES-""CHANGED-{n}.')
    p.wait_until(lambda: p.find(f"MODES-SAME-{n}.") or p.find(f"MODES-CHANGED-{n}."), "the modes compared")
    return p.find(f"MODES-SAME-{n}.") is not None


def ctrl_s_stops_nothing(binary):
    # With XON/XOFF flow control on, a Ctrl-S (typed, or 0x13 in a paste)
    # stops every byte the game writes until a Ctrl-Q. The game turns it off
    # while it runs and gives it back on every way out: quit, a stop, a
    # fatal signal.
    def game_with_flow_control(p):
        p.run_shell()
        p.type_line("stty ixon; stty -g >before.txt")
        p.type_line(p.game_command("NOFOTO"))
        p.wait_for("UUSI PELI")

    def moves_after_ctrl_s(p, what):
        before = highlighted(p)
        p.keys("C-s")
        p.send_bytes(b"\x13")
        p.keys("Down" if before == ["UUSI PELI"] else "Up")
        p.wait_until(lambda: highlighted(p) not in ([], before), f"the highlight to move after Ctrl-S {what}")

    with Pane("ixon", binary) as p:
        game_with_flow_control(p)
        moves_after_ctrl_s(p, "at the start")
        p.keys("C-z")
        p.wait_for("Stopped")
        check(same_modes_as_before(p), "the shell got other modes while the game was stopped", p)
        p.type_line("fg")
        p.wait_for("MADE IN FINLAND")
        moves_after_ctrl_s(p, "after a stop")
        p.keys("Up", "Enter")  # EXIT
        p.wait_for("Kiitos kun pelasit")
        p.wait_for("PROMPT>")
        check(same_modes_as_before(p), "the modes after the game are not the ones before", p)

    with Pane("ixon-signal", binary) as p:
        game_with_flow_control(p)
        moves_after_ctrl_s(p, "")
        pid = p.game_pid()
        os.kill(pid, signal.SIGTERM)
        p.wait_until(lambda: not os.path.exists(f"/proc/{pid}"), "the game to die")
        p.wait_gone("UUSI PELI")
        check(same_modes_as_before(p), "the modes after SIGTERM are not the ones before", p)


def fatal_signal_ends_a_picture(binary):
    # A fatal signal while a sixel picture is on its way: what puts the
    # terminal back must not land inside the picture's DCS string, where the
    # terminal takes it for more of the picture. The game on a pty of its
    # own, not in tmux, which would keep the string to itself; the pty is
    # not read, so the picture fills it and the game waits inside it.
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 800, 500))  # 10 x 20 pixel cells
    env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", VALTAKOURA_PICTURES="sixel",
               VALTAKOURA_CLOCK="43200")
    workdir = tempfile.mkdtemp(prefix="vk-dcs-")
    binary = os.path.abspath(binary)
    pid = os.fork()
    if pid == 0:
        try:
            os.close(master)
            os.chdir(workdir)
            os.login_tty(slave)
            os.execve(binary, [binary], env)
        finally:
            os._exit(127)
    os.close(slave)

    def read_some(timeout):
        ready, _, _ = select.select([master], [], [], timeout)
        try:
            return os.read(master, 65536) if ready else b""
        except OSError:  # EIO: the game is gone
            return None

    try:
        out = b""
        deadline = time.monotonic() + stretched(5)
        while b"\x1bP" not in out:
            check(time.monotonic() < deadline, f"no sixel picture began: {out[-200:]!r}")
            out += read_some(0.1) or b""
        # Stuck in the picture's write, then killed.
        time.sleep(stretched(0.3))
        os.kill(pid, signal.SIGTERM)
        while (chunk := read_some(stretched(5))) is not None:
            check(chunk != b"", "the game did not end")
            out += chunk
        _, status = os.waitpid(pid, 0)
        check(os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGTERM, f"status {status}")
        picture = out[out.rfind(b"\x1bP"):]
        check(len(picture) > 4096, f"the picture was not cut off: it ended after {len(picture)} bytes")
        restored = picture.find(b"\x1b[?1049l")
        check(restored > 0, f"the terminal was not put back: {picture[-200:]!r}")
        ended = picture.find(b"\x1b\\")
        check(0 <= ended < restored, f"the restoring came inside the picture: {picture[-200:]!r}")
    finally:
        os.close(master)
        try:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        except OSError:
            pass
        shutil.rmtree(workdir, ignore_errors=True)


def file_size_signal_is_ignored(binary):
    # SIGXFSZ would end the game in the middle of a save; ignored, the
    # write fails with EFBIG instead and the game goes on.
    with Pane("xfsz", binary) as p:
        start_title(p)
        os.kill(p.game_pid(), signal.SIGXFSZ)
        p.keys("Down")
        p.wait_until(lambda: highlighted(p) == ["LATAA PELI"], "the game to go on")
        p.keys("Down", "Down", "Down", "Enter")
        check(p.exit_status() == 0, "exit status", p)


def ignored_signals_stay_ignored(binary):
    # Started with SIGHUP and SIGUSR1 ignored (nohup, a shell's trap): the
    # game does not take them over.
    with Pane("ignored", binary) as p:
        start_title(p, prefix="trap '' HUP USR1;")
        pid = p.game_pid()
        for sig in (signal.SIGHUP, signal.SIGUSR1):
            os.kill(pid, sig)
        p.keys("Down")
        p.wait_until(lambda: highlighted(p) == ["LATAA PELI"], "the game to go on")
        check(os.path.exists(f"/proc/{pid}"), "the game ended", p)


def suspend_and_resume(binary):
    with Pane("suspend", binary) as p:
        p.run_shell()
        p.type_line(p.game_command("NOFOTO"))
        p.wait_for("UUSI PELI")
        p.keys("Down")
        p.keys("C-z")
        p.wait_for("Stopped")
        p.wait_gone("UUSI PELI")
        modes = stty_modes(p)
        check({"echo", "icanon"} <= modes, f"suspended with the terminal in {sorted(modes)}", p)
        p.type_line("fg")
        p.wait_for("MADE IN FINLAND")
        check(p.style_of("LATAA PELI").fg == "38;5;34", "the highlight was lost over the stop", p)
        # Arrows still arrive as arrows after the resume.
        p.keys("Up", "Up", "Enter")
        p.wait_for("Kiitos kun pelasit")
        p.wait_for("PROMPT>")
        p.type_line("echo STATUS=$?")
        p.wait_for("STATUS=0")


def unknown_keys_change_nothing(binary):
    # Keys with no meaning in the game, reports and markers: none of them
    # may reach the game screen as an Esc (the quit question) or as letters.
    with Pane("junk", binary) as p:
        start_title(p)
        p.keys("Enter")
        p.wait_until(lambda: on_game_screen(p), "the game screen")
        before = p.coloured()
        p.keys("Home", "End", "F5", "NPage", "PPage", "IC", "DC", "F1", "F12", "S-F3", "C-F12", "M-F5", "C-Home")
        p.send_bytes(b"\x1b[M !!\x1b[M#!!")              # a mouse click, X10 report
        p.send_bytes(b"\x1b[<0;10;5M\x1b[<0;10;5m")      # the same as an SGR report
        p.send_bytes(b"\x1b[I\x1b[O\x1b[200~\x1b[201~")  # focus, bracketed paste
        p.send_bytes(b"\x1b[[A\x1b[2$\x1b[11^")           # Linux console F1, rxvt Shift-Ins, Ctrl-F1
        # One key that does act, after all of those: when it has been taken
        # the ones before it have been read.
        p.keys("Down")
        p.wait_until(lambda: p.style_of("Kansanedustajat").fg == LIGHT_GREY, "the highlight to move")
        p.keys("Up")
        p.wait_until(lambda: p.coloured() == before, "the game screen as it was")
        check(not any("Oletko varma" in l for l in p.text()), "an Esc got through", p)


def malformed_bytes_leave_the_keys_working(binary):
    # After any stray byte the next key works; a byte from 0xA0 up is a
    # Latin-1 letter, which the title menu ignores like any letter.
    with Pane("utf8", binary) as p:
        start_title(p)
        strays = [b"\xff", b"\xc3", b"\xe2\x82", b"\xc0\xaf", b"\x9b", b"\x80\xbf"]
        for i, junk in enumerate(strays):
            p.send_bytes(junk)
            p.keys("Down")
            want = MENU[(i + 1) % len(MENU)]
            p.wait_until(lambda: highlighted(p) == [want], f"Down after {junk!r} to highlight {want}")
        p.keys("Up")
        p.wait_until(lambda: highlighted(p) == ["UUSI PELI"], "UUSI PELI highlighted")
        p.send_bytes(b"\xff")
        p.keys("Enter")
        p.wait_until(lambda: on_game_screen(p), "a new game after ff and Enter")


def keys_right_after_a_resize(binary):
    # A key typed at once after the window shrank and grew back is taken.
    with Pane("resizekey", binary) as p:
        start_title(p)
        for i in range(20):
            p.resize(40, 10)
            p.resize(80, 25)
            p.keys("Down")
            want = MENU[(i + 1) % len(MENU)]
            p.wait_until(lambda: p.find("MADE IN FINLAND") and highlighted(p) == [want],
                         f"try {i + 1}: {want} highlighted")


def resizes_between_keys(binary):
    # Keys typed among window changes of every size, the too-small notice
    # among them: back at 80 x 25 the screen looks as the same keys alone
    # leave it.
    rng = random.Random(3)
    sizes = [(rng.choice([40, 79, 80, 100, 132]), rng.choice([10, 23, 24, 25, 40])) for _ in range(30)]
    keys = [rng.choice(["Down", "Up"]) for _ in range(30)]

    def game_screen(p):
        start_title(p)
        p.keys("Enter")
        p.wait_until(lambda: on_game_screen(p), "the game screen")

    # Where the keys leave the highlight: the menu wraps at either end.
    last = GAME_MENU[sum(1 if k == "Down" else -1 for k in keys) % len(GAME_MENU)]
    with Pane("keys-alone", binary) as q:
        game_screen(q)
        for key in keys:
            q.keys(key)
        q.wait_until(lambda: q.style_of(last).fg == LIGHT_GREY, f"{last} highlighted")
        want = q.looks()
    with Pane("resizes", binary) as p:
        game_screen(p)
        for (cols, rows), key in zip(sizes, keys):
            p.resize(cols, rows)
            p.keys(key)
        p.resize(80, 25)
        p.wait_until(lambda: p.looks() == want, "the screen the keys alone leave")


def stops_from_outside_repaint(binary):
    # A background read or write of the terminal stops the game as Ctrl-Z
    # does, the terminal given back first; SIGSTOP cannot be caught, so
    # the shell draws over the game's screen. After fg, every time, the
    # whole screen is the game's again.
    with Pane("stops", binary) as p:
        p.run_shell()
        p.type_line(p.game_command("NOFOTO"))
        p.wait_for("UUSI PELI")
        p.keys("Down")
        p.wait_until(lambda: highlighted(p) == ["LATAA PELI"], "LATAA PELI highlighted")
        for sig in (signal.SIGTTOU, signal.SIGTTIN, signal.SIGSTOP):
            os.kill(p.game_pid(), sig)
            p.wait_for("Stopped")
            if sig != signal.SIGSTOP:
                p.wait_gone("UUSI PELI")
                modes = stty_modes(p)
                check({"echo", "icanon"} <= modes, f"{sig.name}: stopped with the terminal in {sorted(modes)}", p)
            # After SIGSTOP the terminal is still in the game's modes: a
            # line feed ends the line where Enter would not.
            p.type("fg")
            p.keys("C-j")
            p.wait_until(lambda: p.find("MADE IN FINLAND") and not any("Stopped" in l or "PROMPT>" in l
                                                                      for l in p.text()),
                         f"after {sig.name} and fg the title painted again")
            check(highlighted(p) == ["LATAA PELI"], f"the highlight was lost over {sig.name}", p)
        # Keys still arrive as keys.
        p.keys("Down")
        p.wait_until(lambda: highlighted(p) == ["STORY"], "keys after the stops")


def terminal_replies_on_the_game_screen(binary):
    # What a terminal says of itself (its colours, a setting, a picture's
    # answer), in 7- and 8-bit forms, and an arrow split over two packets
    # as a slow link splits it: none of it opens the quit question or
    # types into it.
    with Pane("replies", binary) as p:
        start_title(p)
        p.keys("Enter")
        p.wait_until(lambda: on_game_screen(p), "the game screen")
        before = p.coloured()
        p.send_bytes(b"\x1b]11;rgb:0000/0000/0000\x1b\\")  # the background colour
        p.send_bytes(b"\x1b]10;rgb:ffff/ffff/ffff\x07")    # the text colour, ended by BEL
        p.send_bytes(b"\x1bP1$r0m\x1b\\\x1b_Gi=1;OK\x1b\\")  # DCS and APC
        p.send_bytes(b"\xc2\x9d11;rgb:0/0/0\xc2\x9c")        # 8-bit, as UTF-8 writes it
        p.send_bytes(b"\x1b")
        time.sleep(0.04)
        p.send_bytes(b"[B")
        p.wait_until(lambda: p.style_of("Kansanedustajat").fg == LIGHT_GREY, "the split arrow to move the highlight")
        p.keys("Up")
        p.wait_until(lambda: p.coloured() == before, "the game screen as it was")
        check(not any("Oletko varma" in l for l in p.text()), "an Esc got through", p)


TESTS = {f.__name__: f for f in [no_usable_terminal, eight_colour_terminal, monochrome_terminal,
                                 direct_colour_from_colorterm, glyphs_without_a_locale, small_window_notice,
                                 signals_restore_the_terminal, file_size_signal_is_ignored,
                                 ignored_signals_stay_ignored, suspend_and_resume, unknown_keys_change_nothing, malformed_bytes_leave_the_keys_working,
                                 keys_right_after_a_resize, resizes_between_keys, stops_from_outside_repaint,
                                 terminal_replies_on_the_game_screen, ctrl_s_stops_nothing,
                                 fatal_signal_ends_a_picture]}

if __name__ == "__main__":
    main(TESTS)
