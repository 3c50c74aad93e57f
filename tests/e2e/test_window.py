"""End-to-end tests of the window: the real binary on a private X server,
keys from xdotool, the window read back cell by cell."""

import os
import shutil
import subprocess
import tempfile

from tmux_harness import check, main
from window_harness import WindowGame, pcx_page
import make_icon  # noqa: E402  (from tools/, which window_harness puts on the path)

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
GREEN = b"\x00\xaa\x00"
DARK_GREY = b"\x55\x55\x55"
LIGHT_GREY = b"\xaa\xaa\xaa"
BLACK = b"\x00\x00\x00"


def window_title_then_a_new_game(binary):
    with WindowGame(binary, "--window", "NOFOTO") as g:
        shot = g.wait_for("UUSI PELI")
        check(shot.scale == 2, f"the window is {shot.width} x {shot.height}, not twice the text mode")
        row, col = shot.find("UUSI PELI")
        check(shot.cell(row, col)[1:] == (GREEN, BLACK), f"highlight is {shot.cell(row, col)[1:]}")
        check(shot.cell(row + 1, col)[1:] == (DARK_GREY, BLACK), "the other rows are not dark grey")
        check(shot.find("pidätetään") is not None, "ä is not drawn")
        check(shot.find("╔══════════════╗") is not None, "the menu's frame is not drawn")

        g.keys("Return")
        shot = g.wait_for("Eduskuntatalo")
        for text in ("Viikko", "Vuosi   2003", "Saldo", "Seuraava viikko", "NUOLET"):
            check(shot.find(text) is not None, f"{text!r} missing from the panel")

        # Typed text comes through the keyboard layout: ä as itself.
        g.keys("Escape")
        g.wait_for("(k/e)")
        g.type("ä")
        g.wait_for("(k/e)ä")
        g.keys("BackSpace")
        g.wait_until(lambda s: s.find("(k/e)ä") is None, "ä rubbed out")
        g.type("k")
        g.keys("Return")
        # The farewell stays in the window until a key.
        g.wait_for("Kiitos kun pelasit")
        check(g.game.poll() is None, "the window closed before a key")
        g.keys("space")
        check(g.exit_status() == 0, f"exit status {g.game.returncode}, stderr {g.errors()!r}")
        check(g.errors() == "", f"stderr: {g.errors()!r}")


def window_shows_the_pictures(binary):
    page, palette = pcx_page(os.path.join(ASSETS, "aloku2.pcx"))
    with WindowGame(binary, "--window") as g:
        # The first picture, each of its pixels 2 x 2 in its palette's colour.
        shot = g.wait_until(lambda s: s.image_pixel(320, 200) != BLACK or s.image_pixel(100, 100) != BLACK,
                            "the first picture")
        wrong = [(x, y) for y in range(200) for x in range(320)
                 if any(shot.image_pixel(2 * x + dx, 2 * y + dy) != palette[page[y * 320 + x]]
                        for dx in (0, 1) for dy in (0, 1))]
        check(not wrong, f"{len(wrong)} pixels differ from aloku2.pcx, the first at {wrong[:1]}")
        # The second picture's colours shift; then the title.
        g.keys("space")
        g.wait_until(lambda s: s.rgb != shot.rgb and s.find("UUSI PELI") is None, "the second picture")
        g.keys("space")
        g.wait_for("UUSI PELI")


def window_opens_without_a_terminal(binary):
    # As a desktop launcher starts it: no terminal on stdin, a display set.
    with WindowGame(binary, "NOFOTO") as g:
        g.wait_for("LATAA PELI")
        g.keys("Down")
        shot = g.wait_until(lambda s: s.find("LATAA PELI") and s.cell(*s.find("LATAA PELI"))[1] == GREEN,
                            "LATAA PELI highlighted")
        check(shot.cell(*shot.find("UUSI PELI"))[1] == DARK_GREY, "UUSI PELI still highlighted")
        check(not os.path.exists(os.path.join(g.workdir, "save1.tlk")), "a save appeared")
        # The launcher's icon on the window, for the task bar.
        out = g.x("xprop", "-id", g.window, "-f", "_NET_WM_ICON", "32c", " = $0+", "_NET_WM_ICON").decode()
        values = [int(v) for v in out.split("=", 1)[1].split(",")]
        width, height, rows = make_icon.read_png(os.path.join(ASSETS, "valtakoura-48.png"))
        png = [0xFF000000 | red << 16 | green << 8 | blue
               for row in rows for red, green, blue in zip(row[0::3], row[1::3], row[2::3])]
        check(values[:2] == [width, height], f"the icon is {values[:2]}")
        check(values[2:2 + width * height] == png, "the window's icon is not the launcher's")


def window_full_screen_resized_and_closed(binary):
    with WindowGame(binary, "--window", "NOFOTO", window_manager=True) as g:
        g.wait_for("UUSI PELI")
        check(g.geometry() == (1280, 800), f"the window opened at {g.geometry()}, not twice the text mode")
        for key, size in (("F11", (1600, 1000)), ("F11", (1280, 800)), ("alt+Return", (1600, 1000)),
                          ("alt+Return", (1280, 800))):
            g.keys(key)
            # The whole screen, the image twice over and centred on black.
            shot = g.wait_until(lambda s: (s.width, s.height) == size and s.find("UUSI PELI") is not None,
                                f"{size} after {key}")
            check(shot.pixel(0, 0) == BLACK and shot.pixel(size[0] - 1, size[1] - 1) == BLACK, "the corners are not black")
        check(g.game.poll() is None, "F11 or Alt+Enter reached the game")

        # Made smaller by hand: once, centred; the cells still read true.
        g.x("xdotool", "windowsize", g.window, "700", "450")
        shot = g.wait_until(lambda s: (s.width, s.height) == (700, 450) and s.find("UUSI PELI") is not None,
                            "the title at 700 x 450")
        check((shot.scale, shot.left, shot.top) == (1, 30, 25), f"placed at {shot.scale, shot.left, shot.top}")
        check(shot.pixel(29, 200) == BLACK and shot.pixel(670, 200) == BLACK, "the bars are not black")
        g.keys("Down")
        g.wait_until(lambda s: s.cell(*s.find("LATAA PELI"))[1] == GREEN, "LATAA PELI highlighted")

        # Closed from the window manager (its Alt+F4) in the middle of a game: the program ends at
        # once, as with a closed terminal, and writes nothing.
        g.keys("Up", "Return")
        g.wait_for("Eduskuntatalo")
        g.keys("alt+F4")
        check(g.exit_status(timeout=3) == 0, f"closing ended with {g.game.returncode}: {g.errors()!r}")
        check(g.errors() == "", f"stderr: {g.errors()!r}")
        check(os.listdir(g.workdir) == ["err.txt"], f"closing wrote {os.listdir(g.workdir)}")


def window_keeps_its_size_and_ends_when_destroyed(binary):
    with WindowGame(binary, "--window", "NOFOTO") as g:
        g.wait_for("UUSI PELI")
        hints = g.x("xprop", "-id", g.window, "WM_NORMAL_HINTS").decode()
        check("minimum size: 640 by 400" in hints, f"the window's hints are {hints!r}")
        # No window manager here to hold the hint: the game grows back by itself.
        g.x("xdotool", "windowsize", g.window, "300", "200")
        shot = g.wait_until(lambda s: (s.width, s.height) == (640, 400) and s.find("UUSI PELI") is not None,
                            "the title at 640 x 400 again")
        check(shot.scale == 1, f"the image is drawn at {shot.scale}x")

        # Destroyed under a game by another program: one line of the game's own, and nothing written.
        g.keys("Return")
        g.wait_for("Eduskuntatalo")
        ends_when_destroyed(g)
    # The same as soon as it shows, while the game is still setting it up.
    with WindowGame(binary, "--window", "NOFOTO") as g:
        ends_when_destroyed(g)


def window_destroyed_under_a_window_manager(binary):
    # The manager's frame goes with the window, and X refuses requests for
    # both; in full screen SDL would wait for ever to see it taken away.
    for full_screen in (False, True):
        with WindowGame(binary, "--window", "NOFOTO", window_manager=True) as g:
            g.wait_for("UUSI PELI")
            if full_screen:
                g.keys("F11")
                g.wait_until(lambda s: (s.width, s.height) == (1600, 1000), "full screen")
            ends_when_destroyed(g)


def ends_when_destroyed(g):
    g.x("xdotool", "windowclose", g.window)
    check(g.exit_status(timeout=3) == 1, f"a destroyed window ended with {g.game.returncode}: {g.errors()!r}")
    check(g.errors() == "valtakoura: the window was destroyed by another program\n", f"stderr: {g.errors()!r}")
    check(os.listdir(g.workdir) == ["err.txt"], f"the game wrote {os.listdir(g.workdir)}")


def window_title_tells_a_replay(binary):
    keep = tempfile.mkdtemp(prefix="valtakoura-window-title-")
    try:
        recording = os.path.join(keep, "menu.rec")
        with open(recording, "w") as f:
            # Recorded in English: the titles in the player's words.
            f.write('valtakoura-recording 1 2.0.0 en "NOFOTO"\nkey 60.0 down\n')
        # In the C locale Xlib mangles the dash unless the game sees to it.
        with WindowGame(binary, "--window", "--replay", recording, env={"LC_ALL": "C"}) as g:
            g.wait_for("NEW GAME")
            for key, title in ((None, "Valtakoura II — replaying"), ("x", "Valtakoura II — paused"),
                               ("x", "Valtakoura II — replaying"), ("Escape", "Valtakoura II")):
                if key:
                    g.keys(key)
                g.wait_until(lambda s: g.title() == title, f"the title {title!r} after {key}")
    finally:
        shutil.rmtree(keep, ignore_errors=True)


def quit_from_the_game_screen(g):
    g.keys("Escape")
    g.wait_for("(k/e)")
    g.type("k")
    g.keys("Return")
    g.wait_for("Kiitos kun pelasit")


def window_records_and_replays(binary):
    keep = tempfile.mkdtemp(prefix="valtakoura-window-recording-")
    try:
        recording = os.path.join(keep, "game.rec")
        with WindowGame(binary, "--window", "--record", recording, "NOFOTO") as g:
            g.wait_for("UUSI PELI")
            g.keys("Down", "Up", "Return")
            g.wait_for("Eduskuntatalo")
            g.keys("Down", "Down")
            g.type("ä")  # no key of the game screen: taken and ignored
            quit_from_the_game_screen(g)
            g.keys("space")
            check(g.exit_status() == 0, f"recording ended with {g.game.returncode}: {g.errors()!r}")
        with open(recording, encoding="utf-8") as f:
            words = [line.split()[2] for line in f if line.startswith("key ")]
        check(words == ["down", "up", "enter", "down", "down", "ä", "esc", "k", "enter"],
              f"the window's keys were recorded as {words}")

        # Played back without a window, the same keys reach the same end.
        out = subprocess.run([binary, "--replay", recording, "--headless", "--dump"], capture_output=True,
                             text=True, timeout=30, env=dict(os.environ, VALTAKOURA_CLOCK="43200"))
        check(out.returncode == 0, f"headless replay: {out.returncode} {out.stderr!r}")
        check("Kiitos kun pelasit" in out.stdout, f"headless replay ended elsewhere:\n{out.stdout}")

        # Played back in the window; at its end the game waits for the player.
        with WindowGame(binary, "--window", "--replay", recording, "--speed", "max") as g:
            g.wait_for("Kiitos kun pelasit")
            check(g.game.poll() is None, "the replay's window closed before a key")
            g.keys("space")
            check(g.exit_status() == 0, f"replay ended with {g.game.returncode}")
            check(g.errors() == "", f"stderr: {g.errors()!r}")
    finally:
        shutil.rmtree(keep, ignore_errors=True)


TESTS = {f.__name__: f for f in [window_title_then_a_new_game, window_shows_the_pictures, window_opens_without_a_terminal,
                                 window_full_screen_resized_and_closed, window_records_and_replays,
                                 window_keeps_its_size_and_ends_when_destroyed, window_title_tells_a_replay,
                                 window_destroyed_under_a_window_manager]}

if __name__ == "__main__":
    main(TESTS)
