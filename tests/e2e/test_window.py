"""End-to-end tests of the window: the real binary on a private X server,
keys from xdotool, the window read back cell by cell."""

import os

from tmux_harness import check, main
from window_harness import WindowGame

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
        check(g.exit_status() == 0, "exit status not 0")
        check(g.errors() == "", f"stderr: {g.errors()!r}")


def window_opens_without_a_terminal(binary):
    # As a desktop launcher starts it: no terminal on stdin, a display set.
    with WindowGame(binary, "NOFOTO") as g:
        g.wait_for("LATAA PELI")
        g.keys("Down")
        shot = g.wait_until(lambda s: s.find("LATAA PELI") and s.cell(*s.find("LATAA PELI"))[1] == GREEN,
                            "LATAA PELI highlighted")
        check(shot.cell(*shot.find("UUSI PELI"))[1] == DARK_GREY, "UUSI PELI still highlighted")
        check(not os.path.exists(os.path.join(g.workdir, "save1.tlk")), "a save appeared")


TESTS = {f.__name__: f for f in [window_title_then_a_new_game, window_opens_without_a_terminal]}

if __name__ == "__main__":
    main(TESTS)
