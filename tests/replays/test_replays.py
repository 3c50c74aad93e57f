"""Replays a recording of tests/replays/ headless and compares what it
prints (the last screen and the save line) with the expected text kept
beside it:

    python3 tests/replays/test_replays.py build/src/valtakoura NAME
"""

import difflib
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def replay_dump(binary, name):
    """What a headless replay of NAME.rec prints, run in a directory of its
    own that holds the save the game started with, if it had one."""
    work = tempfile.mkdtemp(prefix=f"vk-replay-{name}-")
    try:
        save = os.path.join(HERE, f"{name}.save1.tlk")
        if os.path.exists(save):
            shutil.copy(save, os.path.join(work, "save1.tlk"))
        r = subprocess.run([os.path.abspath(binary), "--replay", os.path.join(HERE, f"{name}.rec"), "--headless",
                            "--dump"], cwd=work, capture_output=True, text=True, timeout=120)
        # A replay that leaves the recorded path says so on stderr; a
        # recording from an older version of the game only brings a warning.
        complaints = [line for line in r.stderr.splitlines() if "was recorded by version" not in line]
        if r.returncode != 0 or complaints:
            raise AssertionError(f"{name}: the replay ended with status {r.returncode}:\n{r.stderr}")
        return r.stdout
    finally:
        shutil.rmtree(work, ignore_errors=True)


def check(binary, name):
    with open(os.path.join(HERE, f"{name}.expected"), encoding="utf-8") as f:
        expected = f.read()
    got = replay_dump(binary, name)
    if got != expected:
        diff = difflib.unified_diff(expected.splitlines(), got.splitlines(), f"{name}.expected", "replay", lineterm="")
        raise AssertionError(f"{name}: the replay differs from the expected screen and save:\n" + "\n".join(diff))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(f"usage: {sys.argv[0]} BINARY NAME")
    try:
        check(sys.argv[1], sys.argv[2])
    except AssertionError as e:
        print(e, file=sys.stderr)
        sys.exit(1)
    print(f"{sys.argv[2]}: replayed as expected")
