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


# A save of somebody's own in the directory a recording is replayed in.
FOREIGN_SAVE = b"the watcher's own save\r\n"


def carries_its_save(name):
    """Whether the recording carries the save its game found (recordings
    from before that read the save where they are replayed)."""
    with open(os.path.join(HERE, f"{name}.rec"), encoding="utf-8") as f:
        return not f.readline().startswith("valtakoura-recording 1 ")


def replay_dump(binary, name, planted=None):
    """What a headless replay of NAME.rec prints, run in a directory of its
    own. That holds `planted` as save1.tlk when given, else the save the
    game started with, if it had one and the recording does not carry it.
    The replay must leave the directory as it found it."""
    work = tempfile.mkdtemp(prefix=f"vk-replay-{name}-")
    try:
        save = os.path.join(HERE, f"{name}.save1.tlk")
        if planted is None and os.path.exists(save):
            with open(save, "rb") as f:
                planted = f.read()
        if planted is not None:
            with open(os.path.join(work, "save1.tlk"), "wb") as f:
                f.write(planted)
        r = subprocess.run([os.path.abspath(binary), "--replay", os.path.join(HERE, f"{name}.rec"), "--headless",
                            "--dump"], cwd=work, capture_output=True, text=True, timeout=120)
        # A replay that leaves the recorded path says so on stderr; a
        # recording from an older version of the game only brings a warning.
        complaints = [line for line in r.stderr.splitlines() if "was recorded by version" not in line]
        if r.returncode != 0 or complaints:
            raise AssertionError(f"{name}: the replay ended with status {r.returncode}:\n{r.stderr}")
        left = sorted(os.listdir(work))
        if left != (["save1.tlk"] if planted is not None else []):
            raise AssertionError(f"{name}: the replay left {left} in its directory")
        if planted is not None:
            with open(os.path.join(work, "save1.tlk"), "rb") as f:
                if f.read() != planted:
                    raise AssertionError(f"{name}: the replay changed the save1.tlk of its directory")
        return r.stdout
    finally:
        shutil.rmtree(work, ignore_errors=True)


def check(binary, name):
    with open(os.path.join(HERE, f"{name}.expected"), encoding="utf-8") as f:
        expected = f.read()
    # One that carries its save replays the same beside a save or none.
    for planted in [None, FOREIGN_SAVE] if carries_its_save(name) else [None]:
        got = replay_dump(binary, name, planted)
        if got != expected:
            where = "beside another save" if planted else "in an empty directory"
            diff = difflib.unified_diff(expected.splitlines(), got.splitlines(), f"{name}.expected", "replay",
                                        lineterm="")
            raise AssertionError(f"{name}: the replay {where} differs from the expected screen and save:\n"
                                 + "\n".join(diff))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(f"usage: {sys.argv[0]} BINARY NAME")
    try:
        check(sys.argv[1], sys.argv[2])
    except AssertionError as e:
        print(e, file=sys.stderr)
        sys.exit(1)
    print(f"{sys.argv[2]}: replayed as expected")
