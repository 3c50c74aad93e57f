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


TESTS = {f.__name__: f for f in [moved_installation_finds_its_pictures, data_directory_from_the_environment]}

if __name__ == "__main__":
    main(TESTS)
