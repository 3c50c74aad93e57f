"""War in a real terminal: declare war, attack until the country falls."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import Pane, check, main  # noqa: E402

# A game with 20000 fit soldiers, half of them ready to attack.
SAVE = [
    ",".join(["14"] * 15 + ["10", "50", "100", "750", "1000", "500", "1250", "150", "250", "100",
                            "500", "750", "175", "50", "300"]),
    '20,20,20,20,20,5200000,1,1,1,1,1,1,1000000,1,1,0,1,50,50,0,"","","",0,20000,'
    '"Kymenlaakson Jäte Oy","Durivaza",100,0,0',
    "0,0,0,4,1,0,0,0,1,0",
]


def attack_until_conquered(binary):
    with Pane("war", binary) as p:
        with open(os.path.join(p.workdir, "save1.tlk"), "wb") as f:
            f.write("".join(line + "\r\n" for line in SAVE).encode("cp437"))
        p.run_game("NOFOTO")
        p.wait_for("LATAA PELI")
        p.keys("Down", "Enter")
        p.wait_row(10, "Sotilaat                               Sotilaiden lukumäärä   20000 kpl")
        p.keys(*["Down"] * 7, "Enter")
        p.wait_row(3, " 3    Islanti                 100      Hyökkäysvalmiita sotilaita 10000")
        enemy = p.style_of("Viholliset").fg
        taken = p.style_of("Vallatut").fg
        check(enemy != taken, "the legend has one colour", p)

        p.keys("Enter")  # declare war on the first country
        p.wait_row(2, " 2    Tanska                  50       Olet sodassa  1  maata vastaan.")
        check(p.style_of("Norja-Ruotsi").fg == enemy, "the enemy is not red", p)

        p.keys("Up")  # the attack task
        for amount, ready in [("5000", "9500"), ("5000", "9000")]:
            p.keys("Enter")
            p.wait_for("Kunka monella")
            p.type(amount)
            p.keys("Enter")
            p.wait_row(17, f"Hyökkäät valittuun maahan.             Hyökkäät {amount} sotilaalla...")
            p.keys("x")
            p.wait_row(3, f" 3    Islanti                 100      Hyökkäysvalmiita sotilaita {ready}")

        p.wait_row(2, " 2    Tanska                  50       Olet sodassa  0  maata vastaan.")
        row, column = p.find("Norja-Ruotsi")
        check(p.text()[row - 1][29:32] == " 0 ", "the army is not 0", p)
        check(p.style_at(row, column).fg == taken, "the conquered country is not grey", p)


TESTS = {f.__name__: f for f in [attack_until_conquered]}

if __name__ == "__main__":
    main(TESTS)
