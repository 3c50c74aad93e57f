"""Budget and taxes in a real terminal: the next week's report follows them."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import Pane, check, main  # noqa: E402


def budget_and_tax_reach_the_report(binary):
    with Pane("policy", binary) as p:
        p.run_game("NOFOTO")
        p.wait_for("UUSI PELI")
        p.keys("Enter")
        p.wait_for("Eduskuntatalo")

        p.keys("Down", "Down", "Enter")  # Budjetti
        p.wait_for_row("NUOLET | ESC")
        p.keys("Up", "Right", "Down")  # weapons 22, economy 18
        # The weapons share first, the economy's second, the rest as they were.
        p.wait_row(1, "             22 %         18 %       20 %          20 %          20 %     100")
        p.keys("Escape")
        p.wait_for("Kansan tyytyväisyys")

        p.keys("Down", "Down", "Down", "Enter")  # Verot/tullit/lisät
        p.wait_for("Veroprosentti on")
        p.keys(*["Right"] * 10)
        p.wait_row(1, "Veroprosentti on        10 .")
        p.keys("Escape")
        p.wait_row(4, "                                       Veroprosentti          10 %")

        p.keys(*["Down"] * 6, "Enter")  # Seuraava viikko
        p.wait_for("Veroja kertyi")
        lines = p.text()
        # 10 % of one euro from each of 5200000 inhabitants, split by the shares.
        for label, amount in [("Veroja kertyi", 520000), ("Asevarusteluun", 114400),
                              ("Talouden kunnossa pitoon", 93600), ("Hyvinvointiin", 104000),
                              ("Propagandaan", 104000), ("Tilille", 104000)]:
            expected = label.ljust(31) + f" {amount}  euroa"
            check(any(line.rstrip() == expected for line in lines), f"no report line {expected!r}", p)


TESTS = {f.__name__: f for f in [budget_and_tax_reach_the_report]}

if __name__ == "__main__":
    main(TESTS)
