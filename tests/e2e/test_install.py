"""The installed game, away from its build tree: an installation moved to
another prefix still finds its pictures; without them it says so; and
VALTAKOURA_DATA_DIR points it at pictures kept elsewhere.

  python3 test_install.py BUILD_DIRECTORY [test...]
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_pictures import is_picture  # noqa: E402
from tmux_harness import Pane, check, main  # noqa: E402


class Installation:
    """cmake --install into a scratch prefix, then moved to another one."""

    def __init__(self, build):
        self.scratch = tempfile.mkdtemp(prefix="vk-install-")
        first = os.path.join(self.scratch, "first")
        subprocess.run(["cmake", "--install", build, "--prefix", first], check=True, capture_output=True)
        self.prefix = os.path.join(self.scratch, "moved")
        os.rename(first, self.prefix)
        self.binary = self._only("valtakoura")
        self.data = os.path.dirname(self._only("aloku.pcx"))

    def _only(self, name):
        found = [os.path.join(d, name) for d, _, files in os.walk(self.prefix) if name in files]
        check(len(found) == 1, f"{name} installed {len(found)} times: {found}")
        return found[0]

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.scratch, ignore_errors=True)


def shows_both_pictures(p):
    p.wait_until(lambda: is_picture(p), "the first picture")
    p.keys("x")
    p.wait_until(lambda: is_picture(p), "the second picture")
    p.keys("x")
    p.wait_for("UUSI PELI")


def moved_installation_finds_its_pictures(build):
    with Installation(build) as inst, Pane("installed", inst.binary) as p:
        check("games/valtakoura" in inst.data, f"pictures installed in {inst.data}")
        # The pane's working directory is empty, and the build tree is not
        # where the binary looks.
        p.run_game()
        shows_both_pictures(p)


def data_directory_from_the_environment(build):
    with Installation(build) as inst:
        elsewhere = os.path.join(inst.scratch, "elsewhere")
        os.rename(inst.data, elsewhere)
        with Pane("no-data", inst.binary) as p:
            p.run_game()
            # The trap's lines on the empty graphics screen.
            p.wait_for("Latasitko")
        with Pane("data-dir", inst.binary) as p:
            p.run_game(env={"VALTAKOURA_DATA_DIR": elsewhere})
            shows_both_pictures(p)


def _save_a_new_game(p):
    p.wait_for("UUSI PELI")
    p.keys("Enter")
    p.wait_for("Seuraava viikko")
    p.keys(*["Down"] * 10, "Enter")  # Tallenna peli


def installed_game_saves_in_the_players_data(build):
    """Started from any directory, an installed game keeps its save in
    $XDG_DATA_HOME/valtakoura, or ~/.local/share/valtakoura without it, and
    --help names that file."""
    with Installation(build) as inst:
        home = os.path.join(inst.scratch, "home")
        data = os.path.join(inst.scratch, "data")
        for xdg, where in ((data, os.path.join(data, "valtakoura")),
                           ("", os.path.join(home, ".local", "share", "valtakoura"))):
            env = {"HOME": home, "XDG_DATA_HOME": xdg}
            usage = subprocess.run([inst.binary, "--help"], env=dict(os.environ, **env), capture_output=True,
                                   text=True, check=True).stdout
            save = os.path.join(where, "save1.tlk")
            check(f"\n  {save}\n" in usage, f"--help does not name {save}:\n{usage}")
            with Pane("installed-save", inst.binary) as p:
                p.run_game("NOFOTO", env=env)
                _save_a_new_game(p)
                p.wait_until(lambda: os.path.isfile(save), f"the save in {where}")
                check(not os.path.exists(os.path.join(p.workdir, "save1.tlk")), "a save in the current directory", p)
            # Loaded from there, wherever the game is started next.
            with Pane("installed-load", inst.binary) as p:
                p.run_game("NOFOTO", env=env)
                p.wait_for("UUSI PELI")
                p.keys("Down", "Enter")  # LATAA PELI
                p.wait_for("Seuraava viikko")
            shutil.rmtree(where)


TESTS = {f.__name__: f for f in [moved_installation_finds_its_pictures, data_directory_from_the_environment,
                                  installed_game_saves_in_the_players_data]}

if __name__ == "__main__":
    main(TESTS)
