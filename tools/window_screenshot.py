#!/usr/bin/env python3
"""Takes the README's pictures of the window: the game in its window on a
private X server (Xvfb), the title menu and a new game's panel, as PNG.

Usage: tools/window_screenshot.py [path/to/valtakoura] [output directory]
Defaults: build/src/valtakoura and assets/.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from window_harness import WindowGame  # noqa: E402


def main():
    binary = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/src/valtakoura")
    out = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "..", "assets"))
    with WindowGame(binary, "--window", "NOFOTO") as g:
        g.wait_for("UUSI PELI")
        g.save_png(os.path.join(out, "window-title.png"))
        g.keys("Return")
        g.wait_for("Eduskuntatalo")
        g.save_png(os.path.join(out, "window-game.png"))
    print(f"wrote window-title.png and window-game.png in {out}")


if __name__ == "__main__":
    main()
