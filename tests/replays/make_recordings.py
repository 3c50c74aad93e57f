"""Makes the recordings of tests/replays/ by playing whole games in tmux
with --record, the way the end-to-end tests play them:

    python3 tests/replays/make_recordings.py build/src/valtakoura [name...]

For each game it keeps NAME.rec, which carries the save file the game
started with, and NAME.expected: what a headless replay prints with
--dump. The expected screen is checked against the terminal's own last
screen before it is kept, so a replay that goes astray cannot be written
down as the truth.

error_trap and overthrown are recordings from before recordings carried
the save (overthrown.save1.tlk is the save it started from): they are
kept as they are, so that such recordings stay tested, and are made again
only when named.
"""

import os
import shutil
import signal
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import tmux_harness  # noqa: E402
import test_whole_games as games  # noqa: E402
from tmux_harness import Pane, check  # noqa: E402
from test_replays import replay_dump  # noqa: E402

# The game under way and what its pane showed last.
current = {"name": None, "last_screen": None}

_run_game = Pane.run_game
_close = Pane.close


def _recording_run_game(self, *game_args, env=None, prefix="", suffix=""):
    _run_game(self, "--record", os.path.join(self.workdir, "game.rec"), *game_args, env=env, prefix=prefix,
              suffix=suffix)


def _recording_close(self):
    if self.started and current["name"]:
        rec = os.path.join(self.workdir, "game.rec")
        if os.path.exists(rec):
            shutil.copy(rec, os.path.join(HERE, f"{current['name']}.rec"))
        if current["last_screen"] is None:
            current["last_screen"] = self.text()
    _close(self)


Pane.run_game = _recording_run_game
Pane.close = _recording_close


def error_trap(binary):
    """LATAA PELI without a save: the trap's question, answered yes, so the
    start-up values are saved; then the farewell."""
    with Pane("trap", binary) as p:
        p.run_game("NOFOTO")
        p.wait_for("UUSI PELI")
        p.keys("Down", "Enter")
        p.wait_for("Haluatko tallentaa pelisi? (k/e)")
        p.type("k")
        p.keys("Enter")
        p.wait_for("Kiitos kun pelasit.")
        check(p.exit_status() == 0, "the game did not end with status 0", p)


# A save from a game under way, well liked and in credit.
LOADED_SAVE = [games.UNHAPPY_SAVE[0], games.UNHAPPY_SAVE[1].replace(",1000000,", ",4242000,"),
               games.UNHAPPY_SAVE[2].replace(",-50,", ",25,")]


def loaded(binary):
    """LATAA PELI of a save the game finds in its directory, a change of the
    tax rate, a save over it and the way out: a replay of it needs the save
    the recording carries, wherever it runs."""
    with Pane("loaded", binary) as p:
        games.write_save(p, LOADED_SAVE)
        p.run_game("NOFOTO")
        p.wait_for("LATAA PELI")
        p.keys("Down", "Enter")
        p.wait_for("Kansan tyytyväisyys    25 %")
        p.keys(*["Up"] * 7, "Enter")  # Verot/tullit/lisät
        p.wait_for("Veroprosentti on")
        p.keys("Left", "Left", "Escape")
        p.wait_for("Seuraava viikko")
        save = os.path.join(p.workdir, "save1.tlk")
        before = open(save, "rb").read()
        p.keys(*["Down"] * 5, "Enter")  # Tallenna peli
        p.wait_until(lambda: open(save, "rb").read() != before, "the save")
        p.keys("Escape")
        p.wait_for("Oletko varma ? (k/e)")
        p.type("k")
        p.keys("Enter")
        p.wait_for("Kiitos kun pelasit.")
        check(p.exit_status() == 0, "the game did not end with status 0", p)


def long_game(binary):
    """Weeks of play on the real clock: both pictures, the story, the
    credits, every screen of the game's menu, a save; then the game is
    killed, as a crash would end it, and the recording holds up to the
    last key."""
    with Pane("long", binary) as p:
        # An empty VALTAKOURA_CLOCK is no number: the real time of day.
        p.run_game(env={"VALTAKOURA_CLOCK": ""})
        p.wait_until(lambda: _is_picture(p), "the first picture")
        p.keys("x")
        p.wait_until(lambda: _is_picture(p), "the second picture")
        p.keys("x")
        p.wait_for("UUSI PELI")
        p.keys("Down", "Down", "Enter")  # STORY
        p.wait_for("Kuten me kaikki")
        p.keys("x")  # swallowed by the typing
        p.wait_for("kehitit valtavan armeijan")
        p.keys("Escape")
        p.wait_for("UUSI PELI")
        p.keys("Down", "Enter")  # INFO
        p.wait_for("IDEA&OHJELMOINTI:")
        p.keys("x")
        p.wait_for("UUSI PELI")
        p.keys("Up", "Up", "Up", "Enter")
        player = games.Player(p)
        p.wait_until(player.on_game_screen, "the game screen")

        visits = [
            ("Eduskuntatalo", ["Enter", "x"]),
            ("Kansanedustajat", ["o", "o"]),
            ("Budjetti", ["Right", "Left"]),
            ("Urheilu", ["Down", "Down"]),
            ("Sotilaat", ["p", "2000", "Enter"]),
            ("Verot/tullit/lisät", ["Right", "Right", "Down", "Right"]),
            ("Imago", ["Right", "Down", "Right"]),
            ("Sotatilanne", ["Right", "Right", "Down", "Down"]),
            ("Armeija", ["Up", "Up", "Up"]),
        ]
        for week in range(12):
            for name, keys in visits[week % 3::3] if week >= 3 else visits[week * 3:week * 3 + 3]:
                player.action(name)
                p.wait_until(lambda: not player.on_game_screen(), name)
                if name == "Sotilaat":
                    p.wait_for("Sotilaiden koulutus kestää")
                    # No hiring while recruits are still in training.
                    if not any("P : Palkkaa" in line for line in p.text()):
                        keys = []
                for k in keys:
                    if k.isdigit():
                        p.wait_for("Kuinka monta?")
                        p.type(k)
                    else:
                        player.press_and_wait(k, timeout=0.3)
                player.press_and_wait("Escape")
                p.wait_until(player.on_game_screen, "the game screen after " + name)
            if week == 4:
                player.action("Help!!!")
                p.wait_for("Ongelmia?")
                player.press_and_wait("x")
            if week in (2, 9):
                player.action("Tallenna peli")
                p.wait_until(lambda: os.path.exists(os.path.join(p.workdir, "save1.tlk")), "the save")
            week_end(player, "ke"[week % 2])
            if any("Kiitos kun pelasit." in line for line in p.text()):
                return
        p.wait_until(player.on_game_screen, "the game screen")
        current["last_screen"] = p.text()
        pid = p.game_pid()
        os.kill(pid, signal.SIGTERM)
        p.wait_until(lambda: not os.path.exists(f"/proc/{pid}"), "the game to die")


def week_end(player, answer):
    """The week's end, every question answered with `answer` where the
    question allows it."""
    p = player.p
    player.action("Seuraava viikko")
    p.wait_for("Veroja kertyi")
    for _ in range(80):
        text = p.text()
        if player.on_game_screen() or any("Kiitos kun pelasit." in line for line in text):
            return
        if player.at_prompt():
            row = p.cursor()[1]
            asked = text[row - 2] if row >= 2 else ""
            p.type("k" if "(k/k)" in asked else answer)
            player.press_and_wait("Enter")
        else:
            player.press_and_wait("x")
    raise AssertionError(f"the week's end did not finish:\n{p.dump()}")


def _is_picture(p):
    lines = p.text()
    return len(lines) >= 25 and all(line.count("▀") > 70 for line in lines[:25])


GAMES = {
    "won": games.victory_from_a_new_game,
    "invasion": games.defeat_by_invasion,
    "overthrown": games.overthrow,
    "error_trap": error_trap,
    "long_game": long_game,
    "loaded": loaded,
}
FROM_BEFORE_THE_SAVE_WAS_CARRIED = {"error_trap", "overthrown"}


def make(binary, name):
    current["name"], current["last_screen"] = name, None
    for old in (f"{name}.rec", f"{name}.save1.tlk", f"{name}.expected"):
        if os.path.exists(os.path.join(HERE, old)):
            os.remove(os.path.join(HERE, old))
    GAMES[name](binary)
    dumped = replay_dump(binary, name)
    screen = dumped.split("\n")[:25]
    # The terminal's last screen, up to the shell's EXIT line after it.
    shown = current["last_screen"]
    shown = shown[:next((i for i, line in enumerate(shown) if line.startswith("EXIT=")), len(shown))]
    for i, line in enumerate(shown):
        if line.rstrip() != screen[i].rstrip():
            raise AssertionError(f"{name}: row {i + 1} of the replay differs from the terminal:\n"
                                 f"  terminal: {line.rstrip()!r}\n  replay:   {screen[i].rstrip()!r}")
    with open(os.path.join(HERE, f"{name}.expected"), "w") as f:
        f.write(dumped)
    print(f"made {name}: {sum(1 for _ in open(os.path.join(HERE, name + '.rec')))} lines")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(f"usage: {sys.argv[0]} BINARY [name...]")
    for game in sys.argv[2:] or [name for name in GAMES if name not in FROM_BEFORE_THE_SAVE_WAS_CARRIED]:
        make(sys.argv[1], game)
