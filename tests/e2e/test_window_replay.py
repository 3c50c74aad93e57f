"""A recording made in the terminal replays in the window to the same
screen a headless replay ends on, and the game is then the player's."""

import os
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


TESTS = {f.__name__: f for f in [terminal_recording_replays_in_the_window]}

if __name__ == "__main__":
    main(TESTS)
