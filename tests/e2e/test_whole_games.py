"""Whole games in a real terminal with a fixed clock: one won from a new
game, one lost to an invasion, one ended by the people; and the game killed
while a line is typed and while the save file is being written."""

import os
import re
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import Pane, check, inside_fsync, main  # noqa: E402

ACTIONS = ["Eduskuntatalo", "Kansanedustajat", "Budjetti", "Urheilu", "Sotilaat", "Verot/tullit/lisät",
           "Imago", "Sotatilanne", "Armeija", "Help!!!", "Tallenna peli", "Seuraava viikko"]


class Player:
    """Plays through the screens the way a person at the keyboard would."""

    def __init__(self, pane):
        self.p = pane
        self.menu_row = 1

    def on_game_screen(self):
        text = self.p.text()
        return len(text) >= 22 and text[0].startswith("Viikko") and text[21].rstrip() == "NUOLET | ENTER | ESC"

    def panel(self, label):
        """The number after a label of the game screen's panel."""
        for line in self.p.text():
            i = line.find(label)
            if i >= 0:
                return float(line[i + len(label):].split()[0])
        raise AssertionError(f"{label} is not on the game screen:\n{self.p.dump()}")

    def action(self, name):
        """Highlights an action of the game screen's menu and runs it."""
        self.p.wait_until(self.on_game_screen, "the game screen")
        target = ACTIONS.index(name) + 1
        steps = (target - self.menu_row) % 12
        self.p.keys(*["Down"] * steps, "Enter")
        self.menu_row = target

    def press_and_wait(self, *keys, timeout=2):
        """Presses keys and waits until the pane changes (or a while passes).
        Every key of a week's end changes the screen: a wait cut short lets
        a slow game take the next key as typed text of its next question."""
        before = self.p.text()
        self.p.keys(*keys)
        try:
            self.p.wait_until(lambda: self.p.text() != before, "a change", timeout)
        except AssertionError:
            pass

    def at_prompt(self):
        visible, row, column = self.p.cursor()
        line = self.p.text()[row - 1] if row <= len(self.p.text()) else ""
        return line.rstrip().endswith("???") and column == len(line.rstrip()) + 1

    def week_end(self, answer="k", until=None, limit=80):
        """Runs "Seuraava viikko" and goes through the week's end, answering
        every question with `answer`, until the game screen is back (or
        `until` shows)."""
        self.action("Seuraava viikko")
        self.p.wait_for("Veroja kertyi")
        for _ in range(limit):
            if until and any(until in line for line in self.p.text()):
                return
            if self.on_game_screen():
                return
            if self.at_prompt():
                self.p.type(answer)
                # The answer's echo first, or it is taken for Enter's change.
                self.p.wait_until(lambda: not self.at_prompt(), "the answer typed")
                self.press_and_wait("Enter")
            else:
                self.press_and_wait("x")
        raise AssertionError(f"the week's end did not finish:\n{self.p.dump()}")


def new_game(p):
    p.run_game("NOFOTO")
    p.wait_for("UUSI PELI")
    p.keys("Enter")
    player = Player(p)
    p.wait_until(player.on_game_screen, "the game screen")
    return player


def victory_from_a_new_game(binary):
    with Pane("victory", binary) as p:
        player = new_game(p)
        # All tax to weapons: the weapons account fills up to its 10 million cap.
        player.action("Verot/tullit/lisät")
        p.wait_for("Veroprosentti on")
        p.keys(*["Right"] * 100)
        p.wait_for("Veroprosentti on        100 .")
        p.keys("Escape")
        player.action("Budjetti")
        p.wait_for("Budjetti")
        p.keys(*["Up"] * 40)
        for _ in range(4):
            p.keys("Right", *["Down"] * 10)
        p.wait_for(" 100 %         0 %       0 %          0 %          0 %     100")
        p.keys("Escape")
        player.action("Kansanedustajat")
        p.wait_for("Kansanedustajia on")
        p.keys(*["o"] * 10)
        p.wait_for("Kansanedustajia on  10  kappaletta.")
        p.keys("Escape")
        # Every soldier ready to attack, and fitness camps every week.
        player.action("Armeija")
        p.wait_for("ARMEIJA")
        p.keys(*["Up"] * 50, "a")
        p.wait_for("hyökkäys valmiita. ( 100 %)")
        p.wait_for("Automaattisesti kuntoilu päällä: ON")
        p.keys("Escape")

        def book_camp():
            player.action("Armeija")
            p.wait_for("K: Pistä sotilaat kuntoleirille")
            p.keys("k")
            p.wait_for("Haluatko leirin")
            p.type("k")
            p.keys("Enter")
            p.wait_for("Olet tapattanut")
            p.keys("Escape")

        for _ in range(2):
            book_camp()
            player.week_end()
        check(player.panel("Asetilillä oleva raha") == 10000000, "the weapons account is not full", p)

        # Recruits for the whole of Europe: 1.25 million, four weeks of training.
        player.action("Sotilaat")
        p.wait_for("P : Palkkaa sotilaita")
        p.keys("p")
        p.wait_for("Kuinka monta?")
        p.type("1250000")
        p.keys("Enter")
        p.wait_for("Koulutus on kesken...")
        p.keys("Escape")
        for _ in range(4):
            book_camp()
            player.week_end()
        soldiers = player.panel("Sotilaiden lukumäärä")
        check(soldiers >= 1250000, "the recruits did not join the army", p)
        check(player.panel("Sotilaiden kunto") == 100, "the soldiers are not fit", p)

        # Declare war on each country in turn and attack until it falls.
        player.action("Sotatilanne")
        p.wait_for("Sivunuolet valitsevat kohdemaan.")
        for country in range(1, 16):
            p.keys("Enter")  # task 1: declare war
            p.wait_for("Olet sodassa  1  maata vastaan.")
            p.keys("Up")  # task 4, the attack, is above task 1
            while True:
                army = float(p.text()[country - 1][29:].split()[0])
                if army == 0:
                    break
                ready = int(re.search(r"Hyökkäysvalmiita sotilaita (\d+)", "\n".join(p.text())).group(1))
                amount = min(ready, int(army * 1000 + 0.5))
                check(amount > 0, f"no soldiers left for country {country}", p)
                p.keys("Enter")
                p.wait_for("Kunka monella")
                p.type(str(amount))
                p.keys("Enter")
                p.wait_for("sotilaalla...")
                p.keys("x")
                # Only once the outcome has gone is the map's count the new one.
                p.wait_gone("sotilaalla...")
                p.wait_for("Sivunuolet valitsevat kohdemaan.")
            p.wait_for("Olet sodassa  0  maata vastaan.")
            p.keys("Down", "Right")  # back to task 1, next country
        p.keys("Escape")
        p.wait_for("Valloitit koko euroopan!!!", timeout=20)
        p.wait_for("Euroopassa on rauha!", timeout=20)  # after the tune
        p.keys("Down")  # any key, an arrow too
        p.wait_for("Kiitos kun pelasit.")
        ended_well(p)


def defeat_by_invasion(binary):
    with Pane("defeat", binary) as p:
        player = new_game(p)
        player.action("Sotatilanne")
        p.wait_for("Sivunuolet valitsevat kohdemaan.")
        p.keys("Right", "Right", "Right", "Right", "Enter")  # war on Venäjä
        p.wait_for("Olet sodassa  1  maata vastaan.")
        p.keys("Escape")
        for _ in range(5):
            player.week_end(until="GAME OVER !")
            if any("GAME OVER !" in line for line in p.text()):
                break
        p.wait_for("Venäjä hyökkää maahasi")
        p.wait_for("häviää...")
        p.wait_for("Pökkylälle. Kuului vain pum ja sinua ei enää ole...")
        check(p.style_of("GAME OVER !").fg != p.style_of("Better luck next time...").fg, "one colour", p)
        p.keys("x")
        p.wait_for("Kiitos kun pelasit.")
        ended_well(p)


# A game whose people are one riot away from overthrowing their ruler.
UNHAPPY_SAVE = [
    ",".join(["14"] * 15 + ["10", "50", "100", "750", "1000", "500", "1250", "150", "250", "100",
                            "500", "750", "175", "50", "300"]),
    '20,20,20,20,20,5200000,1,1,1,1,1,1,1000000,1,1,100,1,50,50,10,"","","",0,0,'
    '"Kymenlaakson Jäte Oy","Durivaza",0,0,0',
    "0,0,-50,4,1,0,0,0,1,0",
]


def ended_well(p):
    """Status 0, the farewell left on the screen above the shell's own lines,
    and the cursor back."""
    check(p.exit_status(timeout=10) == 0, "the game did not end with status 0", p)
    text = p.text()
    farewell = next(i for i, line in enumerate(text) if line.startswith("Kiitos kun pelasit."))
    exit_line = next(i for i, line in enumerate(text) if line.startswith("EXIT="))
    check(exit_line > farewell, "the shell's line is not below the farewell", p)
    check(p.cursor()[0], "the cursor is still hidden", p)


def write_save(pane, lines):
    with open(os.path.join(pane.workdir, "save1.tlk"), "wb") as f:
        f.write("".join(line + "\r\n" for line in lines).encode("cp437"))


def overthrow(binary):
    with Pane("overthrow", binary) as p:
        write_save(p, UNHAPPY_SAVE)
        p.run_game("NOFOTO")
        p.wait_for("LATAA PELI")
        p.keys("Down", "Enter")
        player = Player(p)
        p.wait_for("Kansan tyytyväisyys   -50 %")
        player.week_end(until="Kiitos kun pelasit.")
        p.wait_for("Kiitos kun pelasit.")
        ended_well(p)


def kill_while_typing_and_saving(binary):
    for sig in (signal.SIGTERM, signal.SIGHUP):
        # At a typed line: the quit question.
        with Pane("kill-typing", binary) as p:
            p.run_shell()
            p.type_line(p.game_command("NOFOTO"))
            p.wait_for("UUSI PELI")
            p.keys("Enter")
            p.wait_for("Seuraava viikko")
            p.keys("Escape")
            p.wait_for("Oletko varma ? (k/e)")
            p.type("kyl")
            pid = p.game_pid()
            os.kill(pid, sig)
            p.wait_until(lambda: not os.path.exists(f"/proc/{pid}"), "the game to die")
            p.wait_gone("Oletko varma")
            p.type_line("stty -a | tr ' ' '\\n' | grep -xE -- '-?(echo|icanon)' | sort | tr '\\n' ' '; echo")
            p.wait_for("echo icanon")

        # While the save is written: strace holds the game for a while
        # before its fsync of the new file, and the kill comes then.
        with Pane("kill-saving", binary) as p:
            write_save(p, UNHAPPY_SAVE)
            p.run_shell()
            p.type_line("strace -f -o /dev/null -e trace=fsync -e inject=fsync:delay_enter=5000000 "
                        + p.game_command("NOFOTO"))
            p.wait_for("UUSI PELI")
            p.keys("Enter")
            p.wait_for("Seuraava viikko")
            p.keys(*["Down"] * 10, "Enter")  # Tallenna peli
            pid = p.game_pid()
            p.wait_until(lambda: inside_fsync(pid), "the save to begin")
            os.kill(pid, sig)
            p.wait_until(lambda: not os.path.exists(f"/proc/{pid}"), "the game to die", timeout=10)
            p.wait_gone("Seuraava viikko")
            with open(os.path.join(p.workdir, "save1.tlk"), "rb") as f:
                check(f.read().decode("cp437") == "".join(line + "\r\n" for line in UNHAPPY_SAVE),
                      "the previous save was changed", p)
            left = [n for n in os.listdir(p.workdir) if n.startswith("save1.tlk.")]
            check(not left, f"the half-written save was left behind: {left}", p)
            p.type_line("stty -a | tr ' ' '\\n' | grep -xE -- '-?(echo|icanon)' | sort | tr '\\n' ' '; echo")
            p.wait_for("echo icanon")


TESTS = {f.__name__: f for f in [victory_from_a_new_game, defeat_by_invasion, overthrow,
                                  kill_while_typing_and_saving]}

if __name__ == "__main__":
    main(TESTS)
