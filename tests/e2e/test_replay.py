"""Recordings in a real terminal: a game recorded with --record replays to
the same last screen at --speed max, a recording that stops mid-game hands
the game to the player, and a key pauses a replay at the recorded pace."""

import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from tmux_harness import Pane, check, main  # noqa: E402
from test_menus import highlighted  # noqa: E402

REPLAYS = os.path.join(HERE, "..", "replays")


def _above_exit(p):
    """The pane's rows above the shell's EXIT= line."""
    text = p.text()
    return text[:next(i for i, line in enumerate(text) if line.startswith("EXIT="))]


def recorded_game_replays_to_its_end(binary):
    with Pane("record", binary) as p:
        rec = os.path.join(p.workdir, "game.rec")
        p.run_game("--record", rec, "NOFOTO")
        p.wait_for("UUSI PELI")
        p.keys("Enter")
        p.wait_for("Seuraava viikko")
        p.keys(*["Up"] * 7, "Enter")  # Verot/tullit/lisät
        p.wait_for("Veroprosentti on")
        # The window grows and shrinks back: both changes are written down.
        p.resize(100, 30)
        p.wait_until(lambda: "size" in open(rec).read().split("\n")[-2], "the new size in the recording")
        p.resize(80, 25)
        p.wait_until(lambda: open(rec).read().split("\n")[-2].endswith(" 80 25"), "the old size again")
        p.keys("Right", "Right", "Escape")
        p.wait_for("Seuraava viikko")
        p.keys(*["Down"] * 5, "Enter")  # Tallenna peli
        p.wait_until(lambda: os.path.exists(os.path.join(p.workdir, "save1.tlk")), "the save")
        p.keys("Escape")
        p.wait_for("Oletko varma ? (k/e)")
        p.type("k")
        p.keys("Enter")
        check(p.exit_status() == 0, "the recorded game did not end with status 0", p)
        recorded = _above_exit(p)
        check(any("Kiitos kun pelasit." in line for line in recorded), "no farewell", p)
        with open(rec) as f:
            recording = f.read()
        with open(os.path.join(p.workdir, "save1.tlk"), "rb") as f:
            save = f.read()
        lines = recording.split("\n")
        check(lines[0].startswith("valtakoura-recording 2 ") and sum(line.startswith("key ") for line in lines) > 10,
              "the recording holds no header or no keys", p)
        check(lines[1] == "save none", f"the recording does not say the game found no save: {lines[1]!r}", p)
        sizes = [line.split()[2:] for line in lines if line.startswith("size ")]
        check(sizes == [["80", "25"], ["100", "30"], ["80", "25"]], f"the sizes were recorded as {sizes}", p)

    # Beside a save of the watcher's own, which the replay never touches.
    with Pane("replay", binary) as p:
        with open(os.path.join(p.workdir, "game.rec"), "w") as f:
            f.write(recording)
        theirs = os.path.join(p.workdir, "save1.tlk")
        with open(theirs, "wb") as f:
            f.write(b"the watcher's own save\r\n")
        # Another time of day: the dice must come from the recorded clock.
        p.run_game("--replay", "game.rec", "--speed", "max", env={"VALTAKOURA_CLOCK": "1000"})
        check(p.exit_status() == 0, "the replay did not end with status 0", p)
        replayed = _above_exit(p)
        check(replayed == recorded, "the replay ended on another screen:\n" + "\n".join(recorded), p)
        with open(theirs, "rb") as f:
            check(f.read() == b"the watcher's own save\r\n", "the replay wrote over the watcher's save", p)
        check(sorted(os.listdir(p.workdir)) == sorted([".tmux.conf", "game.rec", "save1.tlk"]),
              f"the replay left files: {os.listdir(p.workdir)}", p)
        # The state the replayed game saved, which it kept to itself: the
        # same as the recorded game's (nothing changed after the save).
        dumped = subprocess.run([os.path.abspath(binary), "--replay", "game.rec", "--headless", "--dump"], cwd=p.workdir,
                                capture_output=True, check=True).stdout
        check(dumped.decode().split("\n")[25:28] == save.decode("cp437").split("\r\n")[:3],
              "the replayed game saved another state", p)


def replay_hands_over_where_the_recording_stops(binary):
    """The long recording ends mid-game (its game was killed): the terminal
    shows the same screen as a headless replay, and the keys are then the
    player's."""
    with open(os.path.join(REPLAYS, "long_game.expected"), encoding="utf-8") as f:
        expected = [line.rstrip() for line in f.read().split("\n")[:25]]
    with Pane("handover", binary) as p:
        p.run_game("--replay", os.path.join(REPLAYS, "long_game.rec"), "--speed", "max")
        p.wait_until(lambda: [line.rstrip() for line in (p.text() + [""] * 25)[:25]] == expected,
                     "the recording's last screen", timeout=30)
        p.keys("Escape")
        p.wait_for("Oletko varma ? (k/e)")
        p.type("e")
        p.keys("Enter")
        p.wait_gone("Oletko varma")
        check(p.row(1).startswith("Viikko  13"), "the game did not go on where the recording stopped", p)


def a_key_pauses_the_replay(binary):
    with Pane("pause", binary) as p:
        rec = os.path.join(p.workdir, "menu.rec")
        with open(rec, "w") as f:
            f.write('valtakoura-recording 1 2.0.0 "NOFOTO"\n'
                    "key 1.0 down\nkey 3.0 down\nkey 5.0 down\n")
        p.run_game("--replay", rec)
        p.wait_for("UUSI PELI")
        p.wait_until(lambda: highlighted(p) == ["LATAA PELI"], "the first recorded key", timeout=3)
        p.keys("x")  # pauses
        time.sleep(3)
        check(highlighted(p) == ["LATAA PELI"], "the replay went on while paused", p)
        p.keys("x")  # goes on
        p.wait_until(lambda: highlighted(p) == ["STORY"], "the second recorded key", timeout=4)
        p.keys("Escape")  # the game is the player's now
        time.sleep(2.5)
        check(highlighted(p) == ["STORY"], "a recorded key came after Esc", p)
        p.keys("Up")
        p.wait_until(lambda: highlighted(p) == ["LATAA PELI"], "the player's own key")


def the_title_tells_a_replay(binary):
    """The terminal's title says a replay is running or paused, and whose
    game it is after Esc; the shell's title is back however the game ends."""
    for ending in ("quit", "SIGTERM"):
        with Pane("title", binary) as p:
            with open(os.path.join(p.workdir, "menu.rec"), "w") as f:
                f.write('valtakoura-recording 1 2.0.0 "NOFOTO"\nkey 60.0 down\n')
            p.run_game("--replay", "menu.rec", prefix="printf '\\033]2;the shell\\007';")

            def title_is(text):
                p.wait_until(lambda: p.tmux("display-message", "-p", "#{pane_title}").rstrip("\n") == text,
                             f"the title {text!r}")

            p.wait_for("UUSI PELI")
            title_is("Valtakoura II — toistetaan")
            p.keys("x")
            title_is("Valtakoura II — tauolla")
            if ending == "SIGTERM":
                os.kill(p.game_pid(), 15)
            else:
                p.keys("x")
                title_is("Valtakoura II — toistetaan")
                p.keys("Escape")
                title_is("Valtakoura II")
                p.keys(*["Down"] * 4, "Enter")
                check(p.exit_status() == 0, "the game did not end with status 0", p)
            title_is("the shell")


def a_replay_out_of_step_says_so_after_the_game(binary):
    """The game waits for a key where the recording holds a clock reading:
    the player takes over, and the reason stays in the terminal once the
    game has given it back."""
    with Pane("astray", binary) as p:
        with open(os.path.join(p.workdir, "astray.rec"), "w") as f:
            f.write('valtakoura-recording 1 2.0.0 "NOFOTO"\nclock 5.0\n')
        p.run_game("--replay", "astray.rec")
        p.wait_for("UUSI PELI")
        p.keys(*["Down"] * 4, "Enter")  # out of the game
        check(p.exit_status() == 0, "the game did not end with status 0", p)
        shown = _above_exit(p)
        check(any("valtakoura: astray.rec:2: the replay went out of step" in line for line in shown),
              "the reason is not left in the terminal", p)
        check(any("Kiitos kun pelasit." in line for line in shown), "no farewell above the reason", p)


def a_handed_over_game_keeps_the_players_save(binary):
    """A replayed new game handed over and saved would replace the player's
    own game: the first save asks and keeps that as save1.tlk.bak, the next
    just saves. Once the player has loaded their own save, nothing is asked."""
    with open(os.path.join(REPLAYS, "overthrown.save1.tlk"), "rb") as f:
        theirs = f.read()
    for loaded in (False, True):
        with Pane("handed-over-save", binary) as p:
            save = os.path.join(p.workdir, "save1.tlk")
            with open(save, "wb") as f:
                f.write(theirs)
            # A new game, or the title's LATAA PELI highlighted, then the recording ends.
            with open(os.path.join(p.workdir, "game.rec"), "w") as f:
                f.write('valtakoura-recording 2 2.0.0 fi "NOFOTO"\nsave none\n' +
                        ("key 0.5 down\n" if loaded else "key 0.5 enter\n"))
            p.run_game("--replay", "game.rec", "--speed", "max")
            if loaded:
                p.wait_for("EXIT")
                p.wait_until(lambda: highlighted(p) == ["LATAA PELI"], "the recorded key")
                p.keys("Enter")
            p.wait_for("Seuraava viikko")
            before = os.stat(save).st_ino
            p.keys("Up", "Up", "Enter")  # Tallenna peli
            if not loaded:
                p.wait_for("Haluatko tallentaa pelisi? (k/e)")
                lines = [line.rstrip() for line in p.text() if line.strip()]
                check(lines == ["Haluatko tallentaa pelisi? (k/e)",
                                "Jos tallennat, vanha tallennus säilyy tiedostossa save1.tlk.bak.", "???"],
                      "the first save does not ask and say where the player's save is kept", p)
                p.type_line("k")
            p.wait_until(lambda: os.stat(save).st_ino != before, "the save")
            p.wait_for("Seuraava viikko")
            with open(save, "rb") as f:
                ours = f.read()
            if loaded:
                check(ours == theirs, "the loaded game saved another state", p)
                check(not os.path.exists(save + ".bak"), "a backup of the player's own game", p)
                continue
            check(ours != theirs and ours.startswith(b"14,14,"), "save1.tlk does not hold the new game", p)
            with open(save + ".bak", "rb") as f:
                check(f.read() == theirs, "save1.tlk.bak does not hold the player's save", p)
            # The game is the player's now: the next save asks nothing.
            before = os.stat(save).st_ino
            p.keys("Enter")
            p.wait_until(lambda: os.stat(save).st_ino != before, "the second save")
            check(not any("Haluatko" in line for line in p.text()), "the second save asked again", p)
            with open(save + ".bak", "rb") as f:
                check(f.read() == theirs, "the second save replaced the backup", p)


def a_recording_cut_short_says_so_at_the_end(binary):
    """Under a file size limit the recording stops at its last whole line,
    the game plays on and is not killed by SIGXFSZ, and at the end it says
    where the recording stops and why, with status 1. The recording still
    replays up to there."""
    with Pane("record-limit", binary) as p:
        rec = os.path.join(p.workdir, "game.rec")
        # dash counts the limit in blocks of 512 bytes.
        p.run_game("--record", rec, "NOFOTO", prefix="ulimit -f 1;")
        p.wait_for("UUSI PELI")
        p.keys("Enter")
        p.wait_for("Seuraava viikko")
        p.wait_until(lambda: os.path.getsize(rec) > 0, "the recording's first lines")
        for _ in range(40):
            p.keys("Down")
        # 40 rows down from the first of twelve: the fifth.
        p.wait_until(lambda: p.style_of("Sotilaat").fg != p.style_of("Imago").fg, "the keys past the limit")
        p.keys("Escape")
        p.wait_for("Oletko varma ? (k/e)")
        p.type_line("k")
        check(p.exit_status() == 1, "the game did not end with status 1", p)
        with open(rec) as f:
            recording = f.read()
        lines = recording.count("\n")
        check(0 < len(recording) <= 512 and recording.endswith("\n"),
              f"the recording is not cut back to whole lines: {len(recording)} bytes", p)
        shown = _above_exit(p)
        check(any("Kiitos kun pelasit." in line for line in shown), "the game did not play on to its end", p)
        want = f"valtakoura: the recording {rec} is incomplete: it stops after line {lines}, where writing failed: File too large"
        # Wrapped at the pane's edge, where a blank may fall.
        check(want.replace(" ", "") in "".join(shown).replace(" ", ""), "the end does not say where the recording stops", p)
        replay = subprocess.run([os.path.abspath(binary), "--replay", rec, "--headless", "--dump"], cwd=p.workdir,
                                capture_output=True, text=True)
        check(replay.returncode == 0 and "Seuraava viikko" in replay.stdout,
              f"the cut recording does not replay: {replay.stderr}", p)


TESTS = {f.__name__: f for f in [recorded_game_replays_to_its_end, replay_hands_over_where_the_recording_stops,
                                  a_key_pauses_the_replay, a_replay_out_of_step_says_so_after_the_game,
                                  the_title_tells_a_replay, a_handed_over_game_keeps_the_players_save,
                                  a_recording_cut_short_says_so_at_the_end]}

if __name__ == "__main__":
    main(TESTS)
