"""A whole week's end in a real terminal: the report, the consequences one
below the other, the news, and back to the game screen on the next week."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import Pane, check, main  # noqa: E402


def whole_week_returns_to_the_game_screen(binary):
    with Pane("week", binary) as p:
        p.run_game("NOFOTO")
        p.wait_for("UUSI PELI")
        p.keys("Enter")
        p.wait_for("Eduskuntatalo")
        p.keys("Up", "Enter")  # the highlight wraps to "Seuraava viikko"

        p.wait_for("Veroja kertyi")
        for line in ["Tulli tuloja                    500  euroa",
                     "Tullista meni lasteja           500  kpl",
                     "Tukiaisiin                      5000  euroa",
                     "Lapsilisiin                     10400  euroa"]:
            check(line in p.text(), f"no report line {line!r}", p)
        report_colour = p.style_of("Veroja kertyi").fg

        p.keys("x")
        p.wait_for_row("Sinulla ei ole kansanedustajia!")
        check(p.find("Sinulla ei ole kansanedustajia!") == (1, 1), "the consequences do not start at the top", p)
        check(p.style_of("Sinulla ei ole").fg != report_colour, "the warning is not in its own colour", p)
        p.type_line("k")
        # One member in a house of ten seats: the crooks come below the question.
        p.wait_for_row("Eduskuntatalosi ei ole täynnä!")
        check(p.find("Eduskuntatalosi ei ole")[0] == 5, "the crooks are not below the question", p)

        # Every further wait takes a key, every question a "k", until the
        # game screen shows the new week.
        p.through_week_end("Viikko  2", "k")
        p.wait_row(7, "Kansanedustajat                        Kansanedustajia        1 kpl")


TESTS = {f.__name__: f for f in [whole_week_returns_to_the_game_screen]}

if __name__ == "__main__":
    main(TESTS)
