"""The README's first command on a fresh clone: ./play builds all that the
game needs at run time, so the game starts in English at once.

  python3 test_play.py SOURCE_DIRECTORY [test...]
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import Pane, check, main  # noqa: E402


def fresh_copy(source):
    """The source files as a clone has them, in an empty directory: no build tree."""
    listed = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            capture_output=True, check=True).stdout.split(b"\0")
    copy = tempfile.mkdtemp(prefix="vk-clone-")
    for name in filter(None, (n.decode() for n in listed)):
        if os.path.isfile(os.path.join(source, name)):  # a file deleted but not yet committed is listed too
            os.makedirs(os.path.dirname(os.path.join(copy, name)), exist_ok=True)
            shutil.copy2(os.path.join(source, name), os.path.join(copy, name))
    return copy


def english_from_the_first_command(source):
    copy = fresh_copy(source)
    try:
        with Pane("play", os.path.join(copy, "play")) as p:
            p.run_game("--lang", "en", "NOFOTO")
            # The whole build comes first; a game that cannot start ends at once.
            p.wait_until(lambda: p.find("NEW GAME") or p.find("EXIT="), "the title or the game's end", timeout=600)
            check(p.find("NEW GAME"), "the game did not start in English", p)
            p.keys("Up", "Enter")  # the highlight wraps to the last entry, which ends the game
            check(p.exit_status() == 0, "the game did not end with status 0", p)
            p.wait_for("Thank you for playing")
    finally:
        shutil.rmtree(copy, ignore_errors=True)


TESTS = {f.__name__: f for f in [english_from_the_first_command]}

if __name__ == "__main__":
    main(TESTS)
