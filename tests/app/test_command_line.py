#!/usr/bin/env python3
"""The command line of the real binary, outside any terminal: what it says
and the status it ends with, for options and values it cannot use and for
recordings of every kind of damage.

  python3 tests/app/test_command_line.py BINARY NAME   runs one case
  python3 tests/app/test_command_line.py --names [window]
                                                       lists the cases (the
                                                       window's with "window")

Each case runs in a fresh directory of its own, with the files it lists.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field

HERE = os.path.dirname(os.path.abspath(__file__))
REPLAYS = os.path.join(HERE, "..", "replays")
# A sanitizer build runs several times slower: its time limits stretch.
SLOWDOWN = float(os.environ.get("VALTAKOURA_TEST_SLOWDOWN") or 1)
TRY_HELP = "Try 'valtakoura --help' for more information.\n"


@dataclass
class Case:
    name: str
    args: list
    status: int
    says: list = field(default_factory=list)  # texts stderr holds
    says_exactly: str = None  # the whole of stderr
    stdout: str = ""  # "": nothing on stdout; a regular expression it holds; None: not looked at
    env: dict = field(default_factory=dict)
    unset: list = field(default_factory=list)
    files: dict = field(default_factory=dict)  # name -> bytes, or a source file to copy
    prepare: object = None  # a function of the directory, for what files cannot say
    cwd: str = "."  # where the game runs, below the case's directory (made)
    lines: int = None  # how many lines stderr has
    ends_with: str = ""  # stderr's last line
    leaves_nothing: bool = False  # the game writes nothing where it runs
    needs: str = ""  # a part of the build the case needs ("window")
    seconds: float = 10


def recording(header, *lines):
    return ("\n".join([header, *lines]) + "\n").encode()


def sparse(name, size):
    """A file of that many zero bytes that takes no room on the disk."""
    def make(directory):
        with open(os.path.join(directory, name), "wb") as f:
            f.truncate(size)
    return make


def unusable(name, setting, message):
    # A value in the environment the game cannot use is refused in one line
    # that names the variable, status 2, before anything is shown. What came
    # from outside is shown escaped, never sent to the terminal as it is.
    variable, value = setting.split("=", 1)
    return Case(f"unusable_environment_{name}", ["NOFOTO"], 2, says=[message], env={variable: value},
                lines=1, prepare=lambda d: os.symlink("gone", os.path.join(d, "dangling")))


CASES = [
    # An unknown option is an error with status 2 and two lines on stderr, as
    # GNU tools write them, not a game started with pictures.
    Case("unknown_option", ["--nope"], 2, says_exactly="valtakoura: unknown option --nope\n" + TRY_HELP),
    unusable("clock", "VALTAKOURA_CLOCK=nan", "VALTAKOURA_CLOCK takes seconds since midnight"),
    unusable("pictures", "VALTAKOURA_PICTURES=SIXEL",
             "VALTAKOURA_PICTURES takes sixel, kitty, iterm, symbols or none, not 'SIXEL'"),
    unusable("save_dir", "VALTAKOURA_SAVE_DIR=dangling", "VALTAKOURA_SAVE_DIR points to a missing directory: dangling"),
    unusable("data_dir", "VALTAKOURA_DATA_DIR=gone", "VALTAKOURA_DATA_DIR names a missing directory: gone"),
    unusable("escaped", "VALTAKOURA_PICTURES=\x1bc", "not '\\ec'"),  # ESC c, a terminal's full reset
    # ESCDELAY is shared with other programs: a value that is no number is
    # told once, and the game plays with its default.
    Case("escdelay_no_number", ["--replay", "esc.rec", "--headless", "--dump"], 0,
         says_exactly="valtakoura: warning: ESCDELAY takes milliseconds (0 to 60000), not 'soon': waiting 200\n",
         stdout="LATAA PELI", env={"ESCDELAY": "soon"},
         files={"esc.rec": recording('valtakoura-recording 2 2.0.0 fi "NOFOTO"', "save none", "key 0.5 down")}),
    # An unknown language is refused with the ones there are before anything
    # is shown, as the other usage errors are.
    Case("unknown_language", ["--lang", "xx"], 2, says=["no catalogue for the language xx (languages: fi en)"],
         lines=2, ends_with="\n" + TRY_HELP),
    # A damaged recording is refused with its line and status 2, before
    # anything is shown; one from another version only brings a warning.
    Case("damaged_recording", ["--replay", "bad.rec"], 2, says=["bad.rec:3: bad time"],
         files={"bad.rec": recording('valtakoura-recording 1 2.0.0 "NOFOTO"', "key 0.5 down", "key 0.x enter")}),
    Case("other_version_recording", ["--replay", "old.rec", "--headless", "--dump"], 0,
         says=["recorded by version 0.9.0"], stdout="LATAA PELI",
         files={"old.rec": recording('valtakoura-recording 1 0.9.0 "NOFOTO"', "key 0.5 down")}),
    # A directory opens as a file would, but is no recording to read.
    Case("directory_as_recording", ["--replay", ".", "--headless", "--dump"], 2, says=["cannot read .: "]),
    # Something endless given as a recording is refused, not read for ever;
    # so is a FIFO nobody writes to, at once: anything but a regular file.
    Case("endless_recording", ["--replay", "/dev/zero", "--headless", "--dump"], 2,
         says=["cannot read /dev/zero: not a regular file"]),
    Case("fifo_as_recording", ["--replay", "fifo.rec", "--headless", "--dump"], 2,
         says=["cannot read fifo.rec: not a regular file"], prepare=lambda d: os.mkfifo(os.path.join(d, "fifo.rec")),
         seconds=5),
    # --record to anything but a regular file is refused at once, as --replay
    # refuses it: a FIFO would block the start, a device take nothing in.
    Case("record_to_a_fifo", ["--record", "record.fifo", "NOFOTO"], 2, stdout=None,
         says_exactly="valtakoura: cannot write record.fifo: not a regular file\n",
         prepare=lambda d: os.mkfifo(os.path.join(d, "record.fifo")), seconds=5),
    Case("record_to_a_device", ["--record", "/dev/full", "NOFOTO"], 2, stdout=None,
         says_exactly="valtakoura: cannot write /dev/full: not a regular file\n", seconds=5),
    Case("huge_recording", ["--replay", "huge.rec", "--headless", "--dump"], 2, says=["longer than any recording"],
         prepare=sparse("huge.rec", 65 * 1024 * 1024)),
    # A recording replayed beside another save than it was made with goes its
    # own way: the replay says where it parted and what to look at, status 1.
    Case("recording_out_of_step", ["--replay", os.path.join(REPLAYS, "error_trap.rec"), "--headless", "--dump"], 1,
         says=["error_trap.rec:7: the replay went out of step", "save1.tlk"], stdout=None,
         files={"step/save1.tlk": os.path.join(REPLAYS, "overthrown.save1.tlk")}, cwd="step"),
    # A recording from before recordings carried the save, of a game that
    # loaded one, replayed where there is none: it says where it parted from
    # the recording, status 1, and writes nothing here.
    Case("old_recording_without_its_save", ["--replay", os.path.join(REPLAYS, "overthrown.rec"), "--headless", "--dump"],
         1, says=[re.compile(r"overthrown\.rec:[0-9]*: the replay went out of step"), "save1.tlk"], stdout=None,
         cwd="nosave", leaves_nothing=True),
    # A recording replays in the language it was made in, whatever the
    # environment or --lang asks for (--lang only brings a warning).
    Case("recording_language", ["--lang", "fi", "--replay", "en.rec", "--headless", "--dump"], 0,
         says=["in the language it was recorded in (en)"], stdout=r"(?m)^Budget  ", env={"VALTAKOURA_LANG": "fi"},
         files={"en.rec": recording('valtakoura-recording 1 2.0.0 en "NOFOTO"', "key 0.5 enter")}),
    # The window with no display that answers is refused at once, not opened
    # unseen in SDL's memory-only driver to wait for keys for ever.
    Case("window_without_a_display", ["--window", "NOFOTO"], 1, says=["no display to open the window on"],
         stdout=None, env={"SDL_VIDEODRIVER": "x11,offscreen"}, unset=["DISPLAY", "WAYLAND_DISPLAY"],
         needs="window", seconds=20),
]


def fail(case, message, err, out):
    sys.exit(f"FAIL {case.name}: {message}\n--- stderr:\n{err}--- stdout:\n{out[:2000]}")


def run(binary, case):
    top = tempfile.mkdtemp(prefix=f"vk-cli-{case.name}-")
    try:
        for name, content in case.files.items():
            path = os.path.join(top, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            if isinstance(content, bytes):
                with open(path, "wb") as f:
                    f.write(content)
            else:
                shutil.copyfile(content, path)
        if case.prepare:
            case.prepare(top)
        where = os.path.join(top, case.cwd)
        os.makedirs(where, exist_ok=True)
        before = sorted(os.listdir(where))
        env = {k: v for k, v in os.environ.items() if k not in case.unset}
        env.update(case.env)
        try:
            r = subprocess.run([binary, *case.args], cwd=where, env=env, stdin=subprocess.DEVNULL,
                               capture_output=True, timeout=case.seconds * SLOWDOWN)
        except subprocess.TimeoutExpired:
            sys.exit(f"FAIL {case.name}: still running after {case.seconds * SLOWDOWN:.0f} s")
        err = r.stderr.decode("utf-8", "replace")
        out = r.stdout.decode("utf-8", "replace")
        if r.returncode != case.status:
            fail(case, f"status {r.returncode}, not {case.status}", err, out)
        if case.says_exactly is not None and err != case.says_exactly:
            fail(case, f"stderr is not {case.says_exactly!r}", err, out)
        for text in case.says:
            if not (text.search(err) if isinstance(text, re.Pattern) else text in err):
                fail(case, f"stderr does not say {getattr(text, 'pattern', text)!r}", err, out)
        if case.lines is not None and err.count("\n") != case.lines:
            fail(case, f"stderr is not {case.lines} lines", err, out)
        if not err.endswith(case.ends_with):
            fail(case, f"stderr does not end with {case.ends_with!r}", err, out)
        if "\x1b" in err:
            fail(case, "stderr holds an escape byte", err, out)
        if case.stdout == "" and out:
            fail(case, "something on stdout", err, out)
        if case.stdout and not re.search(case.stdout, out):
            fail(case, f"stdout does not hold {case.stdout!r}", err, out)
        if case.leaves_nothing and sorted(os.listdir(where)) != before:
            fail(case, f"it wrote {sorted(set(os.listdir(where)) - set(before))}", err, out)
        print(f"ok   {case.name}")
    finally:
        shutil.rmtree(top, ignore_errors=True)


def main():
    if sys.argv[1:2] == ["--names"]:
        parts = set(sys.argv[2:])
        print(";".join(c.name for c in CASES if not c.needs or c.needs in parts))
        return
    if len(sys.argv) != 3:
        sys.exit(f"usage: {sys.argv[0]} BINARY NAME | --names [window]")
    by_name = {c.name: c for c in CASES}
    if sys.argv[2] not in by_name:
        sys.exit(f"no case {sys.argv[2]!r}")
    run(os.path.abspath(sys.argv[1]), by_name[sys.argv[2]])


if __name__ == "__main__":
    main()
