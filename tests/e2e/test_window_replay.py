"""Recordings and the window: one made in the terminal replays in the
window to the screen a headless replay ends on, and one made in the window
replays headless to the window's last screen."""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from tmux_harness import check, main  # noqa: E402
from window_harness import WindowGame  # noqa: E402

REPLAYS = os.path.join(HERE, "..", "replays")


def terminal_recording_replays_in_the_window(binary):
    with open(os.path.join(REPLAYS, "long_game.expected"), encoding="utf-8") as f:
        expected = [line.rstrip() for line in f.read().split("\n")[:25]]
    with WindowGame(binary, "--window", "--replay", os.path.join(REPLAYS, "long_game.rec"), "--speed", "max") as g:
        g.wait_until(lambda s: [line.rstrip() for line in s.lines()] == expected, "the recording's last screen",
                     timeout=30)
        g.keys("Escape")
        g.wait_for("Oletko varma ? (k/e)")
        g.type("k")
        g.keys("Return")
        g.wait_for("Kiitos kun pelasit")
        g.keys("space")
        check(g.exit_status() == 0, "exit status not 0")


def window_recording_replays_headless(binary):
    with WindowGame(binary, "--window", "--record", "game.rec", "NOFOTO") as g:
        g.wait_for("UUSI PELI")
        g.keys("Return")
        g.wait_for("Seuraava viikko")
        g.keys(*["Up"] * 7, "Return")  # Verot/tullit/lisät
        g.wait_for("Veroprosentti on")
        g.keys("Right", "Right", "Right", "Escape")
        g.wait_for("Seuraava viikko")
        g.keys(*["Down"] * 6, "Return")  # Seuraava viikko
        g.wait_for("Veroja kertyi")
        # The week's messages up to the game screen: a key after each, and
        # yes to each question (its "???" line has nothing typed yet).
        def next_message(shot):
            if shot.find("NUOLET | ENTER | ESC") is not None:
                return True
            if any(line.startswith("???") and not line[3:].strip(" ?") for line in shot.lines()):
                g.type("k")
                g.keys("Return")
            else:
                g.keys("space")
            return False
        g.wait_until(next_message, "the game screen", timeout=20)
        g.keys("Escape")
        g.wait_for("Oletko varma ? (k/e)")
        g.type("k")
        g.keys("Return")
        g.wait_for("Kiitos kun pelasit")
        # The farewell waits for a key; the recording already holds the rest.
        r = subprocess.run([binary, "--replay", "game.rec", "--headless", "--dump"], cwd=g.workdir,
                           capture_output=True, text=True, timeout=60)
        check(r.returncode == 0 and r.stderr == "", f"the replay ended with {r.returncode}: {r.stderr}")
        replayed = [line.rstrip() for line in r.stdout.split("\n")[:25]]
        check(any(line.startswith("Kiitos kun pelasit.") for line in replayed),
              "the headless replay ended elsewhere:\n" + "\n".join(replayed))
        # A full block is one colour, which the window's cells read back as a
        # blank: the block must be there in a colour of its own.
        blocks = [(r, c) for r, line in enumerate(replayed, 1) for c, ch in enumerate(line, 1) if ch == "█"]
        as_read = [line.replace("█", " ").rstrip() for line in replayed]
        g.wait_until(lambda s: [line.rstrip() for line in s.lines()] == as_read and
                     all(s.cell(r, c)[1] != b"\x00\x00\x00" for r, c in blocks), "the replay's last screen")
        g.keys("space")
        check(g.exit_status() == 0, "exit status not 0")

TESTS = {f.__name__: f for f in [terminal_recording_replays_in_the_window, window_recording_replays_headless]}

if __name__ == "__main__":
    main(TESTS)
