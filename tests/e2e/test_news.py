"""The week's news item in a real terminal: green text below the week's end,
an answered question if it asks one, then back to the game screen."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import Pane, check, main, stretched  # noqa: E402

GREEN = "38;5;34"  # text colour 2


def green_rows(p):
    return ["".join(ch for ch, _ in row).rstrip() for row in p.coloured()
            if any(ch != " " and style.fg == GREEN for ch, style in row)]


def press_and_settle(p, *keys):
    before = p.text()
    p.keys(*keys)
    end = time.monotonic() + stretched(1.0)
    while p.text() == before and time.monotonic() < end:
        time.sleep(0.03)


def news_item_ends_the_week(binary):
    with Pane("news", binary) as p:
        p.run_game("NOFOTO")
        p.wait_for("UUSI PELI")
        p.keys("Enter")
        p.wait_for("Eduskuntatalo")
        p.keys("Up", "Enter")  # Seuraava viikko
        p.wait_for("Veroja kertyi")

        # Yes to every question, any key to every pause, until the game
        # screen of week 2 is back.
        news = []
        for _ in range(40):
            if any("Viikko  2" in line for line in p.text()):
                break
            news = news or green_rows(p)
            rows = [line for line in p.text() if line.strip()]
            if rows and rows[-1] == "???":
                p.type("k")
                press_and_settle(p, "Enter")
            else:
                press_and_settle(p, "x")
        p.wait_for("Viikko  2")
        check(news, "no news item in green before the game screen came back", p)
        check(all(len(line) <= 80 for line in news), "a news line is too long", p)

TESTS = {f.__name__: f for f in [news_item_ends_the_week]}

if __name__ == "__main__":
    main(TESTS)
